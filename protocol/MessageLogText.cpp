/*
 * Turns a protobuf message into one line of text by walking its fields through reflection, so no
 * message type needs code of its own. AppendMessage writes one message, masks fields by name and
 * hands the others to AppendValue, which returns to AppendMessage for a nested message or goes
 * through AppendEnvelopePayload for one carried serialized. They all append to one string passed
 * down by reference, along with the count of envelopes opened so far. Masking rests on field names
 * alone and is decided before a value is read.
 */
#include "MessageLogText.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/unknown_field_set.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>
#include <string>
#include <vector>

namespace rpc {
namespace {

using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::MessageFactory;
using google::protobuf::Reflection;
using google::protobuf::UnknownField;
using google::protobuf::UnknownFieldSet;

// Of fixed length, so that the log does not even tell how long the masked value is.
const char kMasked[] = "***";

// Longer byte strings are only measured: an identifier is worth seeing in a
// log line, a blob is not.
const size_t kMaxBytesShown = 64;

// An envelope may carry an envelope; past this depth the payload is only measured.
const int kMaxEnvelopeDepth = 8;

// Matches any part of the name in any case: "newPassword" is lowered to "newpassword" and found.
bool IsSecret(const FieldDescriptor* field)
{
    std::string name = field->name();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name.find("password") != std::string::npos || name.find("passwd") != std::string::npos;
}

// Fields that name or reach a person or a machine of the site: a log is read by more people
// than those who may know them.
bool IsPersonal(const FieldDescriptor* field)
{
    static const char* const kPersonal[] = {"login", "username", "username_second", "first_name",
                                            "last_name", "email", "phone", "mac"};
    // Unlike in IsSecret the whole name must match, case included, so a new personal field has to
    // be listed here exactly as the schema spells it.
    for (const char* name : kPersonal)
        if (field->name() == name)
            return true;
    return false;
}

// Recognised by the schema's names, not by a C++ type: if the message or the field is renamed
// there, these strings must follow, or the payload is no longer opened.
bool IsEnvelopePayload(const FieldDescriptor* field)
{
    return field->containing_type()->full_name() == "rpc.transport.RpcCall" && field->name() == "message_data";
}

void AppendQuoted(const std::string& text, std::string& out)
{
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    // Unsigned, so that bytes from 0x80 up are not taken for control characters and UTF-8 text
    // passes unchanged. Control characters are escaped to keep the text on one line: a line feed
    // becomes \x0a.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

void AppendBytes(const std::string& bytes, std::string& out)
{
    // 64 bytes still appear as 0x and 128 digits, 65 become "<65 bytes>"; an empty string gives a
    // bare "0x".
    if (bytes.size() > kMaxBytesShown) {
        out += "<" + std::to_string(bytes.size()) + " bytes>";
        return;
    }
    static const char kHex[] = "0123456789abcdef";
    out += "0x";
    for (unsigned char c : bytes) {
        out += kHex[c >> 4];
        out += kHex[c & 0x0F];
    }
}

// A template, so that a float is written with the digits a float needs: 0.1f gives "0.1", where
// widening it to double first would give 0.10000000149011612. The shortest form that reads back
// the same always fits the buffer, hence no check of the result's error.
template <typename Real>
void AppendReal(Real value, std::string& out)
{
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out.append(buffer, result.ptr);
}

// Declared ahead because AppendMessage and the functions below call each other.
void AppendMessage(const Message& message, std::string& out, int envelopeDepth, bool withTypeName);

// The payload of an envelope is shown as the message that it names, masked
// like any other; data that does not decode is only measured, since raw
// bytes could hold a password in the clear.
void AppendEnvelopePayload(const Message& envelope, const std::string& data, std::string& out, int envelopeDepth)
{
    const Descriptor* descriptor = envelope.GetDescriptor();
    const FieldDescriptor* nameField = descriptor->FindFieldByName("message_name");
    const Reflection* reflection = envelope.GetReflection();
    // Messages at depths 0 to 7 have their payload opened; one at depth 8 has it measured, which
    // bounds the recursion through envelopes.
    if (nameField != nullptr && envelopeDepth < kMaxEnvelopeDepth && reflection->HasField(envelope, nameField)) {
        const Descriptor* carried =
            DescriptorPool::generated_pool()->FindMessageTypeByName(reflection->GetString(envelope, nameField));
        // Null for a name that the program has no generated class for; the payload is then
        // measured.
        const Message* prototype =
            carried != nullptr ? MessageFactory::generated_factory()->GetPrototype(carried) : nullptr;
        if (prototype != nullptr) {
            std::unique_ptr<Message> payload(prototype->New());
            // Partial parsing accepts a payload that lacks required fields, which is still worth
            // showing. Nothing is appended until parsing has succeeded, so a failure leaves no
            // half-written text before the size.
            if (payload->ParsePartialFromString(data)) {
                AppendMessage(*payload, out, envelopeDepth + 1, true);
                return;
            }
        }
    }
    out += "<" + std::to_string(data.size()) + " bytes>";
}

// The index counts only for a repeated field. Reflection getters must match the field's C++ type
// and its being repeated or not, hence the pair of calls in each case.
void AppendValue(const Message& message, const FieldDescriptor* field, int index, std::string& out,
                 int envelopeDepth)
{
    const Reflection* reflection = message.GetReflection();
    const bool repeated = field->is_repeated();
    switch (field->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32:
        out += std::to_string(repeated ? reflection->GetRepeatedInt32(message, field, index)
                                       : reflection->GetInt32(message, field));
        break;
    case FieldDescriptor::CPPTYPE_INT64:
        out += std::to_string(repeated ? reflection->GetRepeatedInt64(message, field, index)
                                       : reflection->GetInt64(message, field));
        break;
    case FieldDescriptor::CPPTYPE_UINT32:
        out += std::to_string(repeated ? reflection->GetRepeatedUInt32(message, field, index)
                                       : reflection->GetUInt32(message, field));
        break;
    case FieldDescriptor::CPPTYPE_UINT64:
        out += std::to_string(repeated ? reflection->GetRepeatedUInt64(message, field, index)
                                       : reflection->GetUInt64(message, field));
        break;
    case FieldDescriptor::CPPTYPE_DOUBLE:
        AppendReal(repeated ? reflection->GetRepeatedDouble(message, field, index)
                            : reflection->GetDouble(message, field),
                   out);
        break;
    case FieldDescriptor::CPPTYPE_FLOAT:
        AppendReal(repeated ? reflection->GetRepeatedFloat(message, field, index)
                            : reflection->GetFloat(message, field),
                   out);
        break;
    case FieldDescriptor::CPPTYPE_BOOL:
        out += (repeated ? reflection->GetRepeatedBool(message, field, index) : reflection->GetBool(message, field))
                   ? "true"
                   : "false";
        break;
    case FieldDescriptor::CPPTYPE_ENUM:
        out += (repeated ? reflection->GetRepeatedEnum(message, field, index) : reflection->GetEnum(message, field))
                   ->name();
        break;
    case FieldDescriptor::CPPTYPE_STRING: {
        // The reference below may point into this string, so it has to live until the text is
        // appended.
        std::string scratch;
        const std::string& text = repeated ? reflection->GetRepeatedStringReference(message, field, index, &scratch)
                                           : reflection->GetStringReference(message, field, &scratch);
        // Asked before the bytes case, which would otherwise write the payload as raw hex, with
        // any password in it.
        if (IsEnvelopePayload(field)) {
            AppendEnvelopePayload(message, text, out, envelopeDepth);
        } else if (field->type() == FieldDescriptor::TYPE_BYTES) {
            AppendBytes(text, out);
        } else {
            AppendQuoted(text, out);
        }
        break;
    }
    // The depth is passed on unchanged, since only envelopes count towards the limit.
    case FieldDescriptor::CPPTYPE_MESSAGE:
        AppendMessage(repeated ? reflection->GetRepeatedMessage(message, field, index)
                               : reflection->GetMessage(message, field),
                      out, envelopeDepth, false);
        break;
    }
}

// Undeclared fields are of unknown meaning, so their contents may be secret:
// numbers are shown, anything length-delimited is only measured.
void AppendUnknown(const UnknownFieldSet& unknown, std::string& out)
{
    for (int i = 0; i < unknown.field_count(); ++i) {
        const UnknownField& field = unknown.field(i);
        out += ' ';
        out += std::to_string(field.number());
        out += ": ";
        switch (field.type()) {
        // The wire does not tell signed from unsigned or a float from an integer, so the raw
        // number is shown: an int32 of -1 reads 18446744073709551615, a float of 1.0 reads
        // 1065353216.
        case UnknownField::TYPE_VARINT:
            out += std::to_string(field.varint());
            break;
        case UnknownField::TYPE_FIXED32:
            out += std::to_string(field.fixed32());
            break;
        case UnknownField::TYPE_FIXED64:
            out += std::to_string(field.fixed64());
            break;
        case UnknownField::TYPE_LENGTH_DELIMITED:
            out += "<" + std::to_string(field.length_delimited().size()) + " bytes>";
            break;
        case UnknownField::TYPE_GROUP:
            out += "<group>";
            break;
        }
    }
}

// The type is named at the top and for an envelope's payload; a nested
// message's type follows from its field.
void AppendMessage(const Message& message, std::string& out, int envelopeDepth, bool withTypeName)
{
    const Reflection* reflection = message.GetReflection();
    std::vector<const FieldDescriptor*> fields;
    // Lists only fields that are set and repeated fields that are not empty; a message without any
    // is written as "{ }".
    reflection->ListFields(message, &fields);

    if (withTypeName) {
        out += message.GetDescriptor()->full_name();
        out += ' ';
    }
    out += '{';
    for (const FieldDescriptor* field : fields) {
        // A repeated field is written as its name and value once per element, as in "id: 1 id: 2".
        const int count = field->is_repeated() ? reflection->FieldSize(message, field) : 1;
        for (int i = 0; i < count; ++i) {
            out += ' ';
            out += field->name();
            out += ": ";
            // Applies to a field of any type: a nested message under such a name is masked whole,
            // without being walked.
            if (IsSecret(field) || IsPersonal(field)) {
                out += kMasked;
            } else {
                AppendValue(message, field, i, out, envelopeDepth);
            }
        }
    }
    AppendUnknown(reflection->GetUnknownFields(message), out);
    out += " }";
}

}

std::string MessageLogText(const google::protobuf::Message& message)
{
    std::string out;
    AppendMessage(message, out, 0, true);
    return out;
}

}
