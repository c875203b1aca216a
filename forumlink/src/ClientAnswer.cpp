#include "ClientAnswer.h"

#include "JsonReader.h"

#include <cstring>

namespace ClientAnswer {

bool ParseAccepted(const QString& src, rapidjson::Document& document)
{
    if (!JsonReader::ParseObject(src, document))
        return false;
    const rapidjson::Value* errorCode = JsonReader::Member(document, "error_code");
    return errorCode && errorCode->IsString() && std::strcmp(errorCode->GetString(), "0") == 0;
}

} // namespace ClientAnswer
