#include "stream/text_codec.h"

#include <cerrno>
#include <iconv.h>

namespace {

// Owns one iconv conversion descriptor.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (valid()) {
            iconv_close(cd_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// Length of the UTF-8 sequence that starts with this byte; 1 for a byte that cannot start one,
// so that a broken sequence costs exactly one "?" per bad lead byte.
size_t Utf8SequenceLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        return 2;
    }
    if ((lead & 0xF0) == 0xE0) {
        return 3;
    }
    if ((lead & 0xF8) == 0xF0) {
        return 4;
    }
    return 1;
}

// How many input bytes one unconvertible UTF-8 character at p (at most left bytes) takes.
size_t SkipLength(const char* p, size_t left) {
    const size_t n = Utf8SequenceLength(static_cast<unsigned char>(*p));
    if (n == 1 || n > left) {
        return 1;
    }
    for (size_t i = 1; i < n; ++i) {
        if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80) {
            return i; // the character ends early: skip its lead and the continuation bytes seen
        }
    }
    return n;
}

// Converts with iconv; every character the target cannot hold (or a broken input sequence)
// becomes one "?". skipUtf8 tells how far to skip in the input after such a character.
// Returns false when a replacement was needed (and strict is set, stops there).
bool Convert(const char* to, const char* from, const std::string& in, bool skipUtf8,
             std::string& out, bool strict) {
    out.clear();
    Converter conv(to, from);
    if (!conv.valid()) {
        return false;
    }
    out.reserve(in.size() * (skipUtf8 ? 1 : 2));
    char buffer[256];
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    bool clean = true;
    while (srcLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        const size_t rc = iconv(conv.get(), &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer, static_cast<size_t>(dst - buffer));
        if (rc != static_cast<size_t>(-1)) {
            continue;
        }
        if (errno == E2BIG) {
            continue;
        }
        // EILSEQ: a character the target lacks or a broken sequence; EINVAL: cut at the end.
        clean = false;
        if (strict) {
            return false;
        }
        out.push_back('?');
        const size_t skip = skipUtf8 ? SkipLength(src, srcLeft) : 1;
        src += skip;
        srcLeft -= skip;
        iconv(conv.get(), nullptr, nullptr, nullptr, nullptr);
    }
    return clean;
}

} // namespace

std::string Utf8ToCp1251(const std::string& utf8) {
    std::string out;
    Convert("CP1251", "UTF-8", utf8, true, out, false);
    return out;
}

std::string Cp1251ToUtf8(const std::string& cp1251) {
    std::string out;
    Convert("UTF-8", "CP1251", cp1251, false, out, false);
    return out;
}

bool IsCp1251Representable(const std::string& utf8) {
    std::string out;
    return Convert("CP1251", "UTF-8", utf8, true, out, true);
}
