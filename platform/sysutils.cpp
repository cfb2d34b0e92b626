/*
 * Converts between text and numbers for the platform layer. Both parsers walk the text by index
 * and check its form themselves, and every refusal goes through one of two helpers that throw
 * EConvertError quoting the original text, blanks included. StrToFloat hands only text that has
 * passed its grammar to std::from_chars, while FloatToStr takes rounded digits from snprintf and
 * lays them out itself. The functions share no state, so calls need no order.
 */
#include <glarion/platform/sysutils.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace platform {

namespace {

// The cast matters where char is signed: bytes from 128 up, as in UTF-8 text, would otherwise be
// negative and count as blank.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Built by appending: GCC 12 warns falsely (-Wrestrict) on "'" + S at -O3.
std::string Quoted(const std::string& S, const char* Tail) {
    std::string msg(1, '\'');
    msg.append(S).append(Tail);
    return msg;
}

// Being noreturn, it lets StrToInt call it in the branch that leaves digit unset.
[[noreturn]] void BadInteger(const std::string& S) { throw EConvertError(Quoted(S, "' is not a valid integer value")); }

[[noreturn]] void BadFloat(const std::string& S) {
    throw EConvertError(Quoted(S, "' is not a valid floating point value"));
}

}  // namespace

int32_t StrToInt(const std::string& S) {
    size_t i = 0;
    while (i < S.size() && S[i] == ' ') ++i;
    bool negative = false;
    // The sign comes before any prefix, so "-$10" gives -16.
    if (i < S.size() && (S[i] == '+' || S[i] == '-')) negative = S[i++] == '-';
    int base = 10;
    if (i < S.size() && S[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < S.size() && S[i] == '0' && (S[i + 1] == 'x' || S[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Refuses an empty text as well as a sign or prefix with no digits after it, such as "-" or
    // "$".
    if (i == S.size()) BadInteger(S);
    int64_t value = 0;
    for (; i < S.size(); ++i) {
        int digit;
        char c = S[i];
        if (IsDigit(c)) digit = c - '0';
        else if (base == 16 && std::isxdigit(static_cast<unsigned char>(c))) digit = std::tolower(c) - 'a' + 10;
        else BadInteger(S);
        value = value * base + digit;
        // Checked after each digit, so value stays far below the 64-bit limit however long the
        // text is; the exact 32-bit range is tested after the loop.
        if (value > int64_t{1} << 32) BadInteger(S);
    }
    if (negative) value = -value;
    // Hexadecimal texts may spell a negative number as its 32-bit pattern.
    if (base == 16 && !negative && value <= 0xFFFFFFFFLL) return static_cast<int32_t>(static_cast<uint32_t>(value));
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) BadInteger(S);
    return static_cast<int32_t>(value);
}

double StrToFloat(const std::string& S) {
    size_t b = 0, e = S.size();
    while (b < e && IsBlank(S[b])) ++b;
    while (e > b && IsBlank(S[e - 1])) --e;
    // Grammar: [sign] digits [. [digits]] | [sign] . digits, then [E [sign] digits].
    size_t i = b;
    bool negative = false;
    if (i < e && (S[i] == '+' || S[i] == '-')) negative = S[i++] == '-';
    size_t start = i;
    // Counts digits on both sides of the point, so "5." and ".5" pass but "." does not.
    size_t digits = 0;
    while (i < e && IsDigit(S[i])) ++i, ++digits;
    if (i < e && S[i] == '.') {
        ++i;
        while (i < e && IsDigit(S[i])) ++i, ++digits;
    }
    if (digits == 0) BadFloat(S);
    if (i < e && (S[i] == 'e' || S[i] == 'E')) {
        ++i;
        if (i < e && (S[i] == '+' || S[i] == '-')) ++i;
        size_t expDigits = 0;
        while (i < e && IsDigit(S[i])) ++i, ++expDigits;
        if (expDigits == 0) BadFloat(S);
    }
    // Anything left over is refused here, which also keeps from_chars from seeing forms such as
    // "inf" or "nan".
    if (i != e) BadFloat(S);
    std::string body = S[start] == '.' ? "0" : "";
    body.append(S, start, e - start);
    double value = 0;
    auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    // "1E-400" ends as 0, "1E400" as an error.
    if (ec == std::errc::result_out_of_range) {
        // Tiny values (a negative exponent, or no whole part) underflow to
        // zero; huge ones are not representable.
        const size_t ePos = body.find_first_of("eE");
        const bool tiny = ePos != std::string::npos ? body[ePos + 1] == '-'
                                                     : body.find_first_not_of("0.") == std::string::npos ||
                                                           body.find_first_not_of('0') == body.find('.');
        if (!tiny) BadFloat(S);
        value = 0;
    } else if (ec != std::errc() || ptr != body.data() + body.size()) {
        BadFloat(S);
    }
    // The sign was kept out of body because from_chars takes no leading plus.
    return negative ? -value : value;
}

std::string IntToStr(int64_t Value) { return std::to_string(Value); }

std::string FloatToStr(double Value) {
    if (std::isnan(Value)) return "NAN";
    if (std::isinf(Value)) return Value > 0 ? "INF" : "-INF";
    if (Value == 0) return "0";
    // 15 significant digits, then the general form: fixed notation for
    // exponents from -5 to 14, scientific notation otherwise.
    char buf[40];
    // Rounding comes before the exponent is read, so 999999999999999.9 becomes
    // 1.00000000000000e+15 and prints as "1E15".
    std::snprintf(buf, sizeof buf, "%.14e", Value);
    std::string s = buf;
    size_t ePos = s.find('e');
    int exponent = std::atoi(s.c_str() + ePos + 1);
    bool negative = s[0] == '-';
    std::string digits;
    // Keeps digits only, so the separator snprintf takes from the locale never reaches the result.
    for (size_t k = negative ? 1 : 0; k < ePos; ++k)
        if (IsDigit(s[k])) digits += s[k];
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out = negative ? "-" : "";
    if (exponent >= 15 || exponent < -5) {
        out.push_back(digits[0]);
        if (digits.size() > 1) out.append(".").append(digits, 1);
        out.append("E").append(std::to_string(exponent));
    } else if (exponent < 0) {
        // For 0.00012 the exponent is -4 and the digits "12": three zeros follow the point.
        out.append("0.").append(static_cast<size_t>(-exponent - 1), '0').append(digits);
    } else {
        // 1200 has digits "12" and four whole places, so two zeros are added; 1234.5 is split
        // after its fourth digit.
        const size_t intDigits = static_cast<size_t>(exponent) + 1;
        if (digits.size() <= intDigits) {
            out.append(digits).append(intDigits - digits.size(), '0');
        } else {
            out.append(digits, 0, intDigits).append(".").append(digits, intDigits);
        }
    }
    return out;
}

std::string Trim(const std::string& S) {
    size_t b = 0, e = S.size();
    while (b < e && IsBlank(S[b])) ++b;
    while (e > b && IsBlank(S[e - 1])) --e;
    // For a text of blanks only, b has reached e and the result is empty.
    return S.substr(b, e - b);
}

}  // namespace platform
