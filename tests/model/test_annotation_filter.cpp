// SPDX-License-Identifier: GPL-3.0-or-later
// What a typed filter finds in annotation texts: substrings in any case, regular expressions
// after '/', any of an annotation's texts, and a wrong expression said and matching all.

#include "model/AnnotationFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(AnnotationFilter, MatchesTextsAsTyped) {
    const struct {
        const char* filter;
        const char* text;
        bool matches;
    } cases[] = {
        {"", "anything", true},
        {"/", "anything", true},
        {"0x4a", "Data write: 0x4A", true},
        {"WRITE", "Data write: 0x4A", true},
        {"write:0x", "Data write: 0x4A", false},
        {"0x4A1", "0x4A", false},
        {"a", "", false},
        {"é", "café", true},
        {"/^41$", "41", true},
        {"/^41$", "0x41", false},
        {"/4[0-3]", "0x42", true},
        {"/write", "Data WRITE", false}, // an expression is taken as written
        {"/a|b", "xbx", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.filter) + " in " + c.text);
        CAnnotationFilter f;
        std::string error;
        ASSERT_TRUE(f.Parse(c.filter, error)) << error;
        EXPECT_EQ(f.Matches(std::string_view(c.text)), c.matches);
    }
    CAnnotationFilter f;
    std::string error;
    ASSERT_TRUE(f.Parse("ack", error));
    const std::vector<std::string> texts = {"Address write: 50", "AW: 50", "NACK"};
    EXPECT_TRUE(f.Matches(texts));
    EXPECT_FALSE(f.Matches(std::vector<std::string>{"Start", "S"}));
}

TEST(AnnotationFilter, AWrongExpressionIsSaidAndMatchesAll) {
    for (const char* wrong : {"/(", "/[a-", "/*x", "/a{2,1}"}) {
        SCOPED_TRACE(wrong);
        CAnnotationFilter f;
        std::string error;
        EXPECT_FALSE(f.Parse(wrong, error));
        EXPECT_NE(error.find("Not a regular expression"), std::string::npos) << error;
        EXPECT_TRUE(f.MatchesAll());
    }
}
