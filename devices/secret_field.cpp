#include "devices/secret_field.h"

void JsonizeSecret(JsonIO& io, const char* key, std::string& value)
{
	io(key, value);
}
