/*
 * Encodes and decodes the packed client's request and reply records. The writers append a tag and
 * then each value in a fixed order through PutText and PutBuffer. The readers walk the same order
 * with a RecordReader and give up at the first value that is missing, cut short or under the wrong
 * tag. Writing a record and reading it back gives the same fields, except that each text loses
 * everything from its first 0 byte.
 */
#include "companion/HttpRequestRecord.h"

#include <cstdint>

namespace {

void PutText(std::string& out, std::string_view text) {
    // A text cannot hold a 0 byte, since the reader ends it at the first one, so the rest is
    // dropped here: "ab\0cd" is written as "ab\0".
    out.append(text.substr(0, text.find('\0')));
    out.push_back('\0');
}

void PutBuffer(std::string& out, std::string_view bytes) {
    const auto n = static_cast<uint32_t>(bytes.size());
    // Low byte first, so a length of 300 (0x12C) goes out as 2C 01 00 00.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((n >> shift) & 0xFF));
    out.append(bytes);
}

// Reads values from the front of a record; any short read fails the reader for good.
class RecordReader {
  public:
    explicit RecordReader(std::string_view record) : rest_(record) {}

    bool Text(std::string* out) {
        const size_t zero = rest_.find('\0');
        // With no 0 byte left, the text was cut off; rest_ is left as it was.
        if (zero == std::string_view::npos) return false;
        *out = std::string(rest_.substr(0, zero));
        rest_.remove_prefix(zero + 1);
        return true;
    }

    bool Buffer(std::string* out) {
        if (rest_.size() < 4) return false;
        uint32_t n = 0;
        // Rebuilds the length from byte 3 down to byte 0, so 2C 01 00 00 reads back as 300.
        for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(rest_[static_cast<size_t>(i)]);
        rest_.remove_prefix(4);
        // A length beyond what is left means the record was cut short.
        if (n > rest_.size()) return false;
        *out = std::string(rest_.substr(0, n));
        rest_.remove_prefix(n);
        return true;
    }

  private:
    std::string_view rest_;
};

}  // namespace

std::string WriteRequestRecord(const HttpRequestRecord& request) {
    std::string out;
    PutText(out, kRequestTag);
    for (const std::string* text :
         {&request.url, &request.method, &request.proxy, &request.user, &request.password, &request.extra_headers}) {
        PutText(out, *text);
    }
    PutBuffer(out, request.body);
    return out;
}

std::optional<HttpRequestRecord> ReadRequestRecord(std::string_view record) {
    RecordReader reader(record);
    std::string tag;
    HttpRequestRecord request;
    // The tag is read as an ordinary text, so a reply record fails here on the comparison with
    // "Request".
    if (!reader.Text(&tag) || tag != kRequestTag) return std::nullopt;
    for (std::string* text :
         {&request.url, &request.method, &request.proxy, &request.user, &request.password, &request.extra_headers}) {
        if (!reader.Text(text)) return std::nullopt;
    }
    if (!reader.Buffer(&request.body)) return std::nullopt;
    return request;
}

std::string WriteReplyRecord(const HttpReplyRecord& reply) {
    std::string out;
    PutText(out, kReplyTag);
    PutText(out, reply.headers);
    PutBuffer(out, reply.body);
    return out;
}

std::optional<HttpReplyRecord> ReadReplyRecord(std::string_view record) {
    RecordReader reader(record);
    std::string tag;
    HttpReplyRecord reply;
    if (!reader.Text(&tag) || tag != kReplyTag) return std::nullopt;
    if (!reader.Text(&reply.headers) || !reader.Buffer(&reply.body)) return std::nullopt;
    return reply;
}
