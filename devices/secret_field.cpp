#include "devices/secret_field.h"

#include "security/crypto/secret_store.h"

void JsonizeSecret(JsonIO& io, const char* key, std::string& value)
{
	SECRET secret{value};
	io(key, secret);
	if(io.IsLoading())
		value = secret.value;
}
