/*
 * Passes a key's two strings through JsonIO as one SECRET, assigning them back only when loading.
 */
#include "devices/secret_field.h"

#include "security/crypto/secret_store.h"

void JsonizeSecret(JsonIO& io, const char* key, std::string& value, std::string& unread)
{
	SECRET secret{value, unread};
	io(key, secret);
	if(io.IsLoading()) {
		value = std::move(secret.value);
		unread = std::move(secret.unread);
	}
}
