/*
 * Pins the byte layout of the request and reply records and checks that reads reject wrong tags
 * and truncated data. Each record is a tag, zero-terminated text fields, then a 4-byte
 * little-endian length before the body.
 */
#include "companion/HttpRequestRecord.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

TEST(HttpRequestRecordTest, RequestAndReplyHaveTheirGoldenBytes) {
    HttpRequestRecord request{"http://h/p", "POST", "", "", "", "A: 1\r\n", "gm=x"};
    // The body length 4 is written as four little-endian bytes before gm=x.
    const std::string golden = "Request\0http://h/p\0POST\0\0\0\0A: 1\r\n\0\x04\0\0\0gm=x"s;
    EXPECT_EQ(WriteRequestRecord(request), golden);
    EXPECT_EQ(ReadRequestRecord(golden), request);

    const HttpReplyRecord reply{"HTTP/1.1 200 OK\r\n\r\n", std::string(258, 'z')};
    // 258 is 0x102, so the length bytes read 02 01 00 00.
    const std::string reply_golden = "Request_OK\0HTTP/1.1 200 OK\r\n\r\n\0\x02\x01\0\0"s + std::string(258, 'z');
    EXPECT_EQ(WriteReplyRecord(reply), reply_golden);
    EXPECT_EQ(ReadReplyRecord(reply_golden), reply);
}

TEST(HttpRequestRecordTest, WrongTagsAndShortRecordsReadAsNothing) {
    const std::string reply = WriteReplyRecord({"H", "body"});
    EXPECT_FALSE(ReadRequestRecord(reply));
    EXPECT_FALSE(ReadReplyRecord(WriteRequestRecord({})));
    EXPECT_FALSE(ReadReplyRecord(""));
    // A declared length of 9 with only four body bytes left makes the read fail.
    EXPECT_FALSE(ReadReplyRecord("Request_OK\0H\0\x09\0\0\0body"s));  // length beyond the record
    EXPECT_FALSE(ReadReplyRecord("Request_OK\0H"s));
    EXPECT_FALSE(ReadReplyRecord("Request_OK\0H\0\x01\0"s));
}

}  // namespace
