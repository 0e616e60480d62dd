// json.h — a small JSON value with a reader and a writer, enough for the
// language server's messages.
//
//   Json         null, bool, number, string, array or object (keys kept in order)
//   ParseJson    text into a value; nullopt for text that is not JSON (or nests
//                deeper than 200 levels)
//   Json::Dump   the value as compact JSON text; bytes of a string that are not
//                UTF-8 are written as U+FFFD, so the output is always valid
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tbas::lsp {

class Json {
public:
    enum class Type : unsigned char { Null, Bool, Number, String, Array, Object };
    using Array = std::vector<Json>;
    using Member = std::pair<std::string, Json>;
    using Object = std::vector<Member>;

    Json() = default;
    Json(std::nullptr_t) {}
    Json(bool b) : m_type(Type::Bool), m_bool(b) {}
    Json(int n) : m_type(Type::Number), m_number(n) {}
    Json(long n) : m_type(Type::Number), m_number(static_cast<double>(n)) {}
    Json(long long n) : m_type(Type::Number), m_number(static_cast<double>(n)) {}
    Json(std::size_t n) : m_type(Type::Number), m_number(static_cast<double>(n)) {}
    Json(double n) : m_type(Type::Number), m_number(n) {}
    Json(const char* s) : m_type(Type::String), m_string(s) {}
    Json(std::string s) : m_type(Type::String), m_string(std::move(s)) {}
    Json(std::string_view s) : m_type(Type::String), m_string(s) {}
    Json(Array a) : m_type(Type::Array), m_array(std::move(a)) {}

    static Json MakeObject() {
        Json j;
        j.m_type = Type::Object;
        return j;
    }
    static Json MakeArray() {
        Json j;
        j.m_type = Type::Array;
        return j;
    }

    Type type() const { return m_type; }
    bool IsNull() const { return m_type == Type::Null; }
    bool IsBool() const { return m_type == Type::Bool; }
    bool IsNumber() const { return m_type == Type::Number; }
    bool IsString() const { return m_type == Type::String; }
    bool IsArray() const { return m_type == Type::Array; }
    bool IsObject() const { return m_type == Type::Object; }

    bool AsBool(bool fallback = false) const { return IsBool() ? m_bool : fallback; }
    double AsNumber(double fallback = 0) const { return IsNumber() ? m_number : fallback; }
    // The number as an int when it is a whole number in int's range, else fallback.
    int AsInt(int fallback = 0) const;
    const std::string& AsString() const;  // "" for a non-string
    const Array& Items() const;           // empty for a non-array
    const Object& Members() const;        // empty for a non-object

    // Object access: a missing key (or a non-object) gives a null value.
    const Json& operator[](std::string_view key) const;
    bool Has(std::string_view key) const;
    // Sets a member (replacing one of that key); makes a null value an object.
    Json& Set(std::string key, Json value);
    // Appends to an array; makes a null value an array.
    Json& Push(Json value);
    std::size_t Size() const;

    std::string Dump() const;
    void DumpTo(std::string& out) const;

    friend bool operator==(const Json& a, const Json& b);
    friend bool operator!=(const Json& a, const Json& b) { return !(a == b); }

private:
    Type m_type = Type::Null;
    bool m_bool = false;
    double m_number = 0;
    std::string m_string;
    Array m_array;
    Object m_object;
};

std::optional<Json> ParseJson(std::string_view text);

// Builds an object from {key, value} pairs: Obj({{"line", 0}, {"character", 4}}).
Json Obj(std::initializer_list<Json::Member> members);

// Appends s to out as a JSON string literal (quotes included).
void WriteJsonString(std::string& out, std::string_view s);

}  // namespace tbas::lsp
