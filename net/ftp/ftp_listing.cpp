#include "net/ftp/ftp_listing.h"

#include "core/text/number_text.h"

#include <cstring>

namespace {

struct MonthName
{
    const char* word;
    int month;
};

// Searched in order; words outside ASCII are the bytes of the code page their
// servers use (ISO 8859-1, Windows-1251, Shift_JIS, EUC-KR), never UTF-8.
const MonthName kMonthNameTable[] = {
    // English
    {"jan", 1},
    {"feb", 2},
    {"mar", 3},
    {"apr", 4},
    {"may", 5},
    {"jun", 6},
    {"june", 6},
    {"jul", 7},
    {"july", 7},
    {"aug", 8},
    {"sep", 9},
    {"sept", 9},
    {"oct", 10},
    {"nov", 11},
    {"dec", 12},
    // Numbers
    {"01", 1},
    {"1", 1},
    {"02", 2},
    {"2", 2},
    {"03", 3},
    {"3", 3},
    {"04", 4},
    {"4", 4},
    {"05", 5},
    {"5", 5},
    {"06", 6},
    {"6", 6},
    {"07", 7},
    {"7", 7},
    {"08", 8},
    {"8", 8},
    {"09", 9},
    {"9", 9},
    {"10", 10},
    {"11", 11},
    {"12", 12},
    // German, ISO 8859-1
    {"mrz", 3},
    {"m\xE4r", 3},
    {"m\xE4rz", 3},
    {"mai", 5},
    {"juni", 6},
    {"juli", 7},
    {"okt", 10},
    {"dez", 12},
    // French and Austrian German, ISO 8859-1
    {"j\xE4n", 1},
    {"janv", 1},
    {"f\xE9"
     "b",
     2},
    {"f\xE9v", 2},
    {"fev", 2},
    {"f\xE9vr", 2},
    {"fevr", 2},
    {"mars", 3},
    {"mrs", 3},
    {"avr", 4},
    {"juin", 6},
    {"juil", 7},
    {"jui", 7},
    {"ao\xFB", 8},
    {"ao\xFBt", 8},
    {"aout", 8},
    {"d\xE9"
     "c",
     12},
    {"dec", 12},
    // Italian
    {"gen", 1},
    {"mag", 5},
    {"giu", 6},
    {"lug", 7},
    {"ago", 8},
    {"set", 9},
    {"ott", 10},
    {"dic", 12},
    // Spanish
    {"ene", 1},
    {"fbro", 2},
    {"mzo", 3},
    {"ab", 4},
    {"abr", 4},
    {"agto", 8},
    {"sbre", 9},
    {"obre", 10},
    {"nbre", 11},
    {"dbre", 12},
    // Polish
    {"sty", 1},
    {"lut", 2},
    {"kwi", 4},
    {"maj", 5},
    {"cze", 6},
    {"lip", 7},
    {"sie", 8},
    {"wrz", 9},
    {"pa", 10},
    {"lis", 11},
    {"gru", 12},
    // Russian, Windows-1251
    {"\xFF\xED\xE2", 1},
    {"\xF4\xE5\xE2", 2},
    {"\xEC\xE0\xF0", 3},
    {"\xE0\xEF\xF0", 4},
    {"\xEC\xE0\xE9", 5},
    {"\xE8\xFE\xED", 6},
    {"\xE8\xFE\xEB", 7},
    {"\xE0\xE2\xE3", 8},
    {"\xF1\xE5\xED", 9},
    {"\xEE\xEA\xF2", 10},
    {"\xED\xEE\xFF", 11},
    {"\xE4\xE5\xEA", 12},
    // Dutch and Portuguese
    {"mrt", 3},
    {"mei", 5},
    {"out", 10},
    // Shift_JIS month sign
    {"1\x8C\x8E", 1},
    {"2\x8C\x8E", 2},
    {"3\x8C\x8E", 3},
    {"4\x8C\x8E", 4},
    {"5\x8C\x8E", 5},
    {"6\x8C\x8E", 6},
    {"7\x8C\x8E", 7},
    {"8\x8C\x8E", 8},
    {"9\x8C\x8E", 9},
    {"10\x8C\x8E", 10},
    {"11\x8C\x8E", 11},
    {"12\x8C\x8E", 12},
    // A month sign of two high bytes some servers send
    {"1\xC6\xD4", 1},
    {"2\xC6\xD4", 2},
    {"3\xC6\xD4", 3},
    {"4\xC6\xD4", 4},
    {"5\xC6\xD4", 5},
    {"6\xC6\xD4", 6},
    {"7\xC6\xD4", 7},
    {"8\xC6\xD4", 8},
    {"9\xC6\xD4", 9},
    {"10\xC6\xD4", 10},
    {"11\xC6\xD4", 11},
    {"12\xC6\xD4", 12},
    // EUC-KR month sign
    {"1\xBF\xF9", 1},
    {"2\xBF\xF9", 2},
    {"3\xBF\xF9", 3},
    {"4\xBF\xF9", 4},
    {"5\xBF\xF9", 5},
    {"6\xBF\xF9", 6},
    {"7\xBF\xF9", 7},
    {"8\xBF\xF9", 8},
    {"9\xBF\xF9", 9},
    {"10\xBF\xF9", 10},
    {"11\xBF\xF9", 11},
    {"12\xBF\xF9", 12},
    // Finnish, ISO 8859-1
    {"tammi", 1},
    {"helmi", 2},
    {"maalis", 3},
    {"huhti", 4},
    {"touko", 5},
    {"kes\xE4", 6},
    {"hein\xE4", 7},
    {"elo", 8},
    {"syys", 9},
    {"loka", 10},
    {"marras", 11},
    {"joulu", 12},
    // Month and the last digit of its number
    {"jan1", 1},
    {"feb2", 2},
    {"mar3", 3},
    {"apr4", 4},
    {"may5", 5},
    {"jun6", 6},
    {"jul7", 7},
    {"aug8", 8},
    {"sep9", 9},
    {"sept9", 9},
    {"oct0", 10},
    {"nov1", 11},
    {"dec2", 12},
    {"avg", 8},
};

constexpr uint64_t kMaxText = 259;

bool IsTypeByte(char c)
{
    return c == 'b' || c == 'c' || c == 'd' || c == 'l' || c == 'p' || c == 's' || c == '-';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool AllDigits(const char* text, uint64_t length)
{
    if (length == 0)
        return false;
    for (uint64_t i = 0; i < length; ++i)
        if (!IsDigit(text[i]))
            return false;
    return true;
}

// Decimal value of up to 259 bytes of text (the number ends at the first other byte).
int64_t NumberOf(const char* text, uint64_t length)
{
    char buffer[260];
    uint64_t n = length < kMaxText ? length : kMaxText;
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
    return ParseInt64(buffer);
}

void CopyLower(char out[260], const char* text, uint64_t length)
{
    uint64_t n = length < kMaxText ? length : kMaxText;
    for (uint64_t i = 0; i < n; ++i) {
        char c = text[i];
        out[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    out[n] = 0;
}

int MonthOf(const char* text, uint64_t length)
{
    char lower[260];
    CopyLower(lower, text, length);
    return LookupMonthName(lower);
}

// The run of bytes above 32 at the start of text (cut at 259) and the offset
// past it and the low bytes after it.
uint64_t NextWord(const char* text, char word[260])
{
    uint64_t i = 0;
    uint64_t n = 0;
    while (static_cast<unsigned char>(text[i]) > 32) {
        if (n < kMaxText)
            word[n++] = text[i];
        ++i;
    }
    word[n] = 0;
    while (text[i] != 0 && static_cast<unsigned char>(text[i]) < 33)
        ++i;
    return i;
}

void ClearEntry(LFtpListEntry* entry)
{
    std::memset(entry, 0, sizeof(*entry));
}

void SetTypeFlags(LFtpListEntry* entry, char type)
{
    entry->isDirectory = type == 'd';
    entry->isLink = type == 'l';
}

bool ParseStrict(const char* line, LFtpListEntry* entry)
{
    char word[260];
    const char* cursor = line;
    cursor += NextWord(cursor, word);
    if (!IsTypeByte(word[0]))
        return false;
    SetTypeFlags(entry, word[0]);
    cursor += NextWord(cursor, word);
    if (!AllDigits(word, std::strlen(word)))
        return false;
    for (int i = 0; i < 2; ++i) { // owner and group
        cursor += NextWord(cursor, word);
        if (word[0] == 0)
            return false;
    }
    cursor += NextWord(cursor, word);
    if (!AllDigits(word, std::strlen(word)))
        return false;
    entry->size = static_cast<uint64_t>(ParseInt64(word));
    cursor += NextWord(cursor, word);
    if (word[0] == 0 || AllDigits(word, std::strlen(word)) || MonthOf(word, std::strlen(word)) == 0)
        return false;
    cursor += NextWord(cursor, word);
    if (!AllDigits(word, std::strlen(word)))
        return false;
    int64_t day = ParseInt64(word);
    if (day < 1 || day > 31)
        return false;
    cursor += NextWord(cursor, word);
    uint64_t length = std::strlen(word);
    bool year = length == 4 && AllDigits(word, 4);
    bool time = length >= 3 && word[2] == ':';
    if (!year && !time)
        return false;
    uint64_t n = 0;
    while (cursor[n] != 0 && cursor[n] != '\r' && cursor[n] != '\n' && n < kMaxText) {
        entry->name[n] = cursor[n];
        ++n;
    }
    entry->name[n] = 0;
    return n > 0;
}

// The tokenised reader's cursor over one line.
struct Tokens
{
    const char* text;
    uint64_t length;
    uint64_t position = 0;

    // False when no token with at least one byte is left.
    bool Next(const char** token, uint64_t* tokenLength)
    {
        *token = NextListingToken(text, length, tokenLength, &position);
        return *token != nullptr && *tokenLength > 0;
    }
};

bool EndsWith(const char* token, uint64_t length, const char* suffix)
{
    uint64_t n = std::strlen(suffix);
    return length >= n && std::memcmp(token + length - n, suffix, n) == 0;
}

// The run of digits that ends the token (empty when its last byte is no digit).
int64_t TrailingNumber(const char* token, uint64_t length)
{
    uint64_t start = length;
    while (start > 0 && IsDigit(token[start - 1]))
        --start;
    return NumberOf(token + start, length - start);
}

bool EndsInDigit(const char* token, uint64_t length)
{
    return length > 0 && IsDigit(token[length - 1]);
}

// Drops trailing '.' and ','; true when a ',' was dropped.
bool TrimPunctuation(const char* token, uint64_t* length)
{
    bool comma = false;
    while (*length > 0 && (token[*length - 1] == '.' || token[*length - 1] == ',')) {
        comma = comma || token[*length - 1] == ',';
        --*length;
    }
    return comma;
}

// Digits, optionally followed by bytes of a code page (0x80 and above) such as
// a day or month sign.
bool LeadingNumber(const char* token, uint64_t length, int64_t* value)
{
    uint64_t digits = 0;
    while (digits < length && IsDigit(token[digits]))
        ++digits;
    if (digits == 0)
        return false;
    if (digits < length && static_cast<unsigned char>(token[digits]) < 0x80)
        return false;
    *value = NumberOf(token, digits);
    return true;
}

bool ValidDay(const char* token, uint64_t length)
{
    TrimPunctuation(token, &length);
    int64_t day = 0;
    return LeadingNumber(token, length, &day) && day >= 1 && day <= 31;
}

bool ValidMonth(const char* token, uint64_t length)
{
    TrimPunctuation(token, &length);
    if (length == 0)
        return false;
    if (MonthOf(token, length) != 0)
        return true;
    int64_t month = 0;
    return length > 0 && LeadingNumber(token, length, &month) && month >= 1 && month <= 12 &&
           !AllDigits(token, length);
}

bool HasByte(const char* token, uint64_t length, char c)
{
    return std::memchr(token, c, length) != nullptr;
}

// A date of three parts in one token; sets yearInToken.
bool ParseThreePartDate(const char* token, uint64_t length, char separator)
{
    const char* first = token;
    const char* second = static_cast<const char*>(std::memchr(token, separator, length)) + 1;
    const char* end = token + length;
    const char* third = static_cast<const char*>(std::memchr(second, separator, end - second)) + 1;
    uint64_t firstLength = second - 1 - first;
    uint64_t secondLength = third - 1 - second;
    uint64_t thirdLength = end - third;
    if (firstLength == 0)
        return false;
    if (separator == '/' && firstLength != 2 && firstLength != 4)
        return false;
    const char* month;
    uint64_t monthLength;
    const char* day;
    uint64_t dayLength;
    bool middleIsDay = AllDigits(second, secondLength) && NumberOf(second, secondLength) > 12;
    if (firstLength == 4) {
        // Year first: then month and day, or day and month.
        if (middleIsDay) {
            day = second, dayLength = secondLength, month = third, monthLength = thirdLength;
        } else {
            month = second, monthLength = secondLength, day = third, dayLength = thirdLength;
        }
    } else if (middleIsDay) {
        day = second, dayLength = secondLength, month = first, monthLength = firstLength;
    } else {
        day = first, dayLength = firstLength, month = second, monthLength = secondLength;
    }
    return ValidMonth(month, monthLength) && ValidDay(day, dayLength);
}

bool ParseTokenised(const char* line, LFtpListEntry* entry)
{
    Tokens tokens{line, std::strlen(line)};
    const char* token;
    uint64_t length;
    if (!tokens.Next(&token, &length) || !IsTypeByte(token[0]))
        return false;
    SetTypeFlags(entry, token[0]);
    const char* typeToken = token;
    uint64_t typeLength = length;

    // Owner words met before the size, joined by blanks: the size of the
    // classic folder form, whose only "owner" is its item count.
    char owners[260] = {};
    uint64_t ownersLength = 0;
    auto addOwner = [&](const char* word, uint64_t n) {
        if (ownersLength > 0 && ownersLength < kMaxText)
            owners[ownersLength++] = ' ';
        for (uint64_t i = 0; i < n && ownersLength < kMaxText; ++i)
            owners[ownersLength++] = word[i];
        owners[ownersLength] = 0;
    };

    bool numericOwnerStep = false;
    if (typeLength == 1) {
        if (!tokens.Next(&token, &length)) // the bracketed rights field
            return false;
    } else {
        if (!tokens.Next(&token, &length))
            return false;
        if (length == 6 && std::memcmp(token, "folder", 6) == 0 && entry->isDirectory) {
            // The word takes the place of links, owner and group.
        } else if (AllDigits(token, length)) {
            numericOwnerStep = true;
        } else {
            addOwner(token, length);
            numericOwnerStep =
                typeLength >= 4 &&
                (EndsWith(typeToken, typeLength, "FTP") || EndsWith(typeToken, typeLength, "FTS") ||
                 EndsWith(typeToken, typeLength, "TCP") || EndsWith(typeToken, typeLength, "SSH"));
        }
    }
    if (numericOwnerStep) {
        uint64_t before = tokens.position;
        if (!tokens.Next(&token, &length))
            return false;
        if (AllDigits(token, length))
            addOwner(token, length);
        else
            tokens.position = before;
    }
    if (!tokens.Next(&token, &length))
        return false;
    addOwner(token, length);

    const char* b;
    uint64_t bLength;
    if (!tokens.Next(&b, &bLength))
        return false;
    int64_t size = 0;
    const char* date;
    uint64_t dateLength;
    if (bLength == 3 && !AllDigits(b, 3)) {
        size = ParseInt64(owners);
        date = b, dateLength = bLength;
    } else {
        const char* c;
        uint64_t cLength;
        if (!tokens.Next(&c, &cLength))
            return false;
        const char* p = nullptr;
        uint64_t pLength = 0;
        for (;;) {
            uint64_t unitSize = 0;
            if (ParseListingSize(c, cLength, &unitSize)) {
                size = static_cast<int64_t>(unitSize);
                if (!tokens.Next(&date, &dateLength))
                    return false;
                break;
            }
            if (AllDigits(b, bLength)) {
                size = NumberOf(b, bLength);
            } else if (EndsInDigit(b, bLength)) {
                size = EndsInDigit(c, cLength) ? TrailingNumber(c, cLength) : TrailingNumber(b, bLength);
            } else if (p && EndsInDigit(p, pLength)) {
                uint64_t pSize = 0;
                if (ParseListingSize(p, pLength, &pSize))
                    size = static_cast<int64_t>(pSize);
                else
                    size = EndsInDigit(c, cLength) ? TrailingNumber(c, cLength) : TrailingNumber(p, pLength);
            } else {
                p = c, pLength = cLength;
                if (!tokens.Next(&c, &cLength))
                    return false;
                continue;
            }
            date = c, dateLength = cLength;
            break;
        }
    }
    entry->size = static_cast<uint64_t>(size);

    // The date, from its first token.
    const char* month = nullptr;
    uint64_t monthLength = 0;
    const char* day = nullptr;
    uint64_t dayLength = 0;
    bool yearInToken = false;
    bool comma = false;
    char separator = HasByte(date, dateLength, '-') ? '-' : HasByte(date, dateLength, '/') ? '/' : 0;
    if (separator) {
        const char* firstSeparator = static_cast<const char*>(std::memchr(date, separator, dateLength));
        const char* rest = firstSeparator + 1;
        uint64_t restLength = date + dateLength - rest;
        if (HasByte(rest, restLength, separator)) {
            if (!ParseThreePartDate(date, dateLength, separator))
                return false;
            yearInToken = true;
        } else {
            month = date, monthLength = firstSeparator - date;
            day = rest, dayLength = restLength;
        }
    } else {
        const char* e;
        uint64_t eLength;
        if (!tokens.Next(&e, &eLength))
            return false;
        comma = TrimPunctuation(e, &eLength);
        if (eLength == 0)
            return false;
        int64_t eNumber = 0;
        if (LeadingNumber(e, eLength, &eNumber) && eNumber != 0) {
            month = date, monthLength = dateLength;
            day = e, dayLength = eLength;
        } else {
            month = e, monthLength = eLength;
            day = date, dayLength = dateLength;
        }
    }
    bool monthIsYear = false;
    if (!yearInToken) {
        uint64_t trimmed = monthLength;
        TrimPunctuation(month, &trimmed);
        if (AllDigits(month, trimmed) && NumberOf(month, trimmed) >= 1001) {
            // Year first: the day part holds the month, the day comes next.
            monthIsYear = true;
            uint64_t dayTrimmed = dayLength;
            TrimPunctuation(day, &dayTrimmed);
            int64_t value = 0;
            if (!LeadingNumber(day, dayTrimmed, &value) || value < 1 || value > 12)
                return false;
        } else {
            if (!ValidMonth(month, monthLength) || !ValidDay(day, dayLength))
                return false;
        }
    }

    const char* t;
    uint64_t tLength;
    uint64_t beforeT = tokens.position;
    if (!tokens.Next(&t, &tLength))
        return false;
    bool yearTaken = false;
    if (HasByte(t, tLength, ':') || HasByte(t, tLength, '.') || HasByte(t, tLength, '-')) {
        // A time.
    } else if (monthIsYear) {
        if (!ValidDay(t, tLength))
            return false;
    } else if (!yearInToken) {
        if (NumberOf(t, tLength) == 0)
            return false;
        yearTaken = true;
    } else {
        tokens.position = beforeT;
    }
    if (yearTaken && comma) {
        // "Jan 31, 2020 12:00": the time after the year.
        uint64_t beforeTime = tokens.position;
        const char* time;
        uint64_t timeLength;
        bool isTime = tokens.Next(&time, &timeLength) && timeLength == 5 && IsDigit(time[0]) &&
                      IsDigit(time[1]) && time[2] == ':' && IsDigit(time[3]) && IsDigit(time[4]) &&
                      NumberOf(time, 2) <= 23 && NumberOf(time + 3, 2) <= 59;
        if (!isTime)
            tokens.position = beforeTime;
    }

    // The name: the rest of the line.
    uint64_t position = tokens.position;
    if (position >= tokens.length)
        return false;
    while (line[position] != 0 && static_cast<unsigned char>(line[position]) < 33)
        ++position;
    const char* name = line + position;
    uint64_t nameLength = tokens.length - position;
    if (entry->isLink) {
        const char* arrow = std::strstr(name, " -> ");
        if (arrow)
            nameLength = arrow - name;
    }
    while (nameLength > 0) {
        char last = name[nameLength - 1];
        if (last != '\r' && last != '\n' && last != '*' && last != '/' && last != '|')
            break;
        --nameLength;
    }
    if (nameLength == 0)
        return false;
    if (nameLength > kMaxText)
        nameLength = kMaxText;
    std::memcpy(entry->name, name, nameLength);
    entry->name[nameLength] = 0;
    return true;
}

bool IsDateSeparator(char c)
{
    return c == '-' || c == '.' || c == '/';
}

bool ParseDos(const char* line, LFtpListEntry* entry)
{
    Tokens tokens{line, std::strlen(line)};
    const char* token;
    uint64_t length;
    if (!tokens.Next(&token, &length) || IsTypeByte(token[0]) || AllDigits(token, length))
        return false;

    // The date: three parts, each separator '-', '.' or '/'.
    uint64_t end1 = 0;
    while (end1 < length && !IsDateSeparator(token[end1]))
        ++end1;
    if (end1 == 0 || end1 == length)
        return false;
    enum Order
    {
        kMonthFirst,
        kYearFirst,
        kDayFirst,
    } order;
    if (!AllDigits(token, end1)) {
        if (MonthOf(token, end1) == 0)
            return false;
        order = kMonthFirst;
    } else if (end1 == 4) {
        if (NumberOf(token, 4) < 1900)
            return false;
        order = kYearFirst;
    } else if (end1 > 2) {
        return false;
    } else {
        int64_t value = NumberOf(token, end1);
        if (value == 0)
            return false;
        if (token[end1] == '.') {
            if (value > 31)
                return false;
            order = kDayFirst;
        } else if (value <= 12) {
            order = kMonthFirst;
        } else {
            if (value > 31)
                return false;
            order = kDayFirst;
        }
    }
    uint64_t start2 = end1 + 1;
    uint64_t end2 = start2;
    while (end2 < length && !IsDateSeparator(token[end2]))
        ++end2;
    if (end2 >= length || !AllDigits(token + start2, end2 - start2))
        return false;
    int64_t second = NumberOf(token + start2, end2 - start2);
    if (order == kMonthFirst ? (second < 1 || second > 31) : (second < 1 || second > 12))
        return false;
    uint64_t start3 = end2 + 1;
    uint64_t end3 = start3;
    while (end3 < length && !IsDateSeparator(token[end3]))
        ++end3;
    if (end3 == start3)
        return false;
    if (order == kYearFirst) {
        if (!AllDigits(token + start3, end3 - start3))
            return false;
        int64_t day = NumberOf(token + start3, end3 - start3);
        if (day < 1 || day > 31)
            return false;
    }

    // The time: hours up to 24, ':', minutes up to 59, then anything ("PM").
    if (!tokens.Next(&token, &length))
        return false;
    const char* colon = static_cast<const char*>(std::memchr(token, ':', length));
    if (!colon || colon == token || colon == token + length - 1)
        return false;
    uint64_t hoursLength = colon - token;
    if (!AllDigits(token, hoursLength) || NumberOf(token, hoursLength) > 24)
        return false;
    uint64_t minutes = 0;
    while (colon + 1 + minutes < token + length && IsDigit(colon[1 + minutes]))
        ++minutes;
    if (minutes == 0 || NumberOf(colon + 1, minutes) > 59)
        return false;

    if (!tokens.Next(&token, &length))
        return false;
    if (length == 5 && std::memcmp(token, "<DIR>", 5) == 0) {
        entry->isDirectory = true;
        entry->size = 0;
    } else {
        char digits[260];
        uint64_t n = 0;
        for (uint64_t i = 0; i < length && n < kMaxText; ++i)
            if (token[i] != ',')
                digits[n++] = token[i];
        digits[n] = 0;
        uint64_t value = 0;
        for (uint64_t i = 0; i < n && IsDigit(digits[i]); ++i)
            value = value * 10 + static_cast<uint64_t>(digits[i] - '0');
        entry->size = value;
    }

    uint64_t position = tokens.position;
    while (line[position] != 0 && static_cast<unsigned char>(line[position]) < 33)
        ++position;
    const char* name = line + position;
    uint64_t nameLength = tokens.length - position;
    while (nameLength > 0 && (name[nameLength - 1] == '\r' || name[nameLength - 1] == '\n'))
        --nameLength;
    if (nameLength == 0)
        return false;
    if (nameLength > kMaxText)
        nameLength = kMaxText;
    std::memcpy(entry->name, name, nameLength);
    entry->name[nameLength] = 0;
    return true;
}

} // namespace

uint64_t MonthNameTableSize()
{
    return sizeof(kMonthNameTable) / sizeof(kMonthNameTable[0]);
}

int LookupMonthName(const char* word)
{
    for (const MonthName& row : kMonthNameTable)
        if (std::strcmp(row.word, word) == 0)
            return row.month;
    return 0;
}

const char* NextListingToken(const char* text, uint64_t length, uint64_t* tokenLength, uint64_t* position)
{
    if (*position >= length)
        return nullptr;
    uint64_t i = *position;
    while (i < length && text[i] != 0 && static_cast<unsigned char>(text[i]) < 33)
        ++i;
    uint64_t start = i;
    while (i < length && text[i] != 0 && text[i] != ' ' && text[i] != '\t' && text[i] != '\r' &&
           text[i] != '\n')
        ++i;
    *tokenLength = i - start;
    *position = i;
    return text + start;
}

bool ParseListingSize(const char* token, uint64_t length, uint64_t* size)
{
    uint64_t n = 0;
    while (n < length && token[n] != 0)
        ++n;
    if (n == 0)
        return false;
    if (AllDigits(token, n)) {
        *size = static_cast<uint64_t>(NumberOf(token, n));
        return true;
    }
    int shift;
    switch (token[n - 1]) {
    case 'K':
    case 'k':
        shift = 10;
        break;
    case 'M':
    case 'm':
        shift = 20;
        break;
    case 'G':
    case 'g':
        shift = 30;
        break;
    case 'T':
    case 't':
        shift = 40;
        break;
    default:
        return false;
    }
    if (token[0] == '.')
        return false;
    unsigned __int128 value = 0;
    uint64_t decimals = 0;
    for (uint64_t i = 0; i + 1 < n; ++i) {
        if (token[i] == '.') {
            decimals = 0;
            continue;
        }
        if (!IsDigit(token[i]))
            return false;
        value = value * 10 + static_cast<unsigned>(token[i] - '0');
        ++decimals;
        if (value > (static_cast<unsigned __int128>(1) << 80))
            return false; // far past any file size: no size rather than a wrapped one
    }
    if (!std::memchr(token, '.', n - 1))
        decimals = 0;
    value <<= shift;
    for (uint64_t i = 0; i < decimals; ++i)
        value /= 10;
    if (value > UINT64_MAX)
        return false;
    *size = static_cast<uint64_t>(value);
    return true;
}

bool ParseListLine(const char* line, LFtpListEntry* entry)
{
    ClearEntry(entry);
    if (!line || line[0] == 0)
        return false;
    if (ParseStrict(line, entry))
        return true;
    ClearEntry(entry);
    if (ParseTokenised(line, entry))
        return true;
    ClearEntry(entry);
    if (ParseDos(line, entry))
        return true;
    ClearEntry(entry);
    return false;
}
