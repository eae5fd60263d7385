#include "core/formats/json_members.h"

const LJsonValue* JsonMember(const LJsonValue* value, const char* name)
{
    const LJsonMember* m = value ? value->FindMember(name) : nullptr;
    return m ? &m->value : nullptr;
}

const LStringLongTemplate<char>* JsonStringMember(const LJsonValue* value, const char* name)
{
    const LJsonValue* m = JsonMember(value, name);
    return m && m->type == kJsonString ? &m->text : nullptr;
}

const char* JsonStringText(const LJsonValue* value, const char* name)
{
    const LStringLongTemplate<char>* text = JsonStringMember(value, name);
    return text ? text->Text() : "";
}
