/*
 * Holds cgpack's INI scanner to what config::SettingsDocument reads from the same text. ScanIni
 * returns blocks of keys with line numbers and a list of ignored lines; line counting is checked
 * on that index alone. Block 0 holds whatever precedes the first header, even when that is
 * nothing, so the first section is block 1.
 */
#include <gtest/gtest.h>

#include <string>

#include "config/SettingsDocument.h"
#include "tools/cgpack/IniIndex.h"

namespace {

// The index must find the very value the client's reader keeps for every key.
TEST(CgpackIni, AgreesWithTheSettingsDocument) {
    const std::string documents[] = {
        "[global]\r\nlinkCount = 2 \r\n  title=\tA B \r\n",
        "[ Global ]\rlinkCount=1\r[link1]\rurl=x=y\r",
        "; comment\n# other\n[global]\nkey\n=novalue\nlinkCount=3\nLINKCOUNT=4\n[GLOBAL]\nlinkcount=5\n",
        "[global]\nbroken=1\n[link1\nurl=stays in global\n",
        "\xEF\xBB\xBF[global]\nlinkCount=1\n",
        "\xEF\xBB\xBF[global]\nlinkCount=1\ntitle=\xB7\xFE\n",
        "keyBefore=1\n[global]\ntitle=a ; not a comment\n",
    };
    for (const std::string& text : documents) {
        config::SettingsDocument document;
        ASSERT_TRUE(document.Load(text.data(), text.size()));
        // A UTF-8 document's byte-order mark is no part of its text.
        const cgpack::IniIndex index =
            cgpack::ScanIni(document.Reading().byteOrderMark ? std::string_view(text).substr(3) : std::string_view(text));
        for (const cgpack::IniBlock& block : index.blocks) {
            if (block.lost) continue;
            for (const cgpack::IniKey& key : block.keys) {
                // Only the last of equal keys in equal sections counts.
                bool later = false;
                for (const cgpack::IniBlock& other : index.blocks) {
                    if (!cgpack::SameName(other.name, block.name)) continue;
                    for (const cgpack::IniKey& k : other.keys) {
                        if (cgpack::SameName(k.name, key.name) && k.line > key.line) later = true;
                    }
                }
                if (later) continue;
                const char* value = document.GetString(block.name.c_str(), key.name.c_str(), nullptr);
                // Must end the test on null, since the next line would compare a std::string with
                // a null C string.
                ASSERT_NE(value, nullptr) << text << " [" << block.name << "] " << key.name;
                EXPECT_EQ(key.value, value) << text;
            }
        }
    }
}

TEST(CgpackIni, LosesTheKeysBehindABrokenHeaderLikeTheReader) {
    const std::string text = "[global]\nport=1\n[link1\nport=2\ntitle=t\n[link2]\ntype=4\n";
    config::SettingsDocument document;
    ASSERT_TRUE(document.Load(text.data(), text.size()));
    EXPECT_EQ(document.GetInt("global", "port", 0), 1);
    EXPECT_EQ(document.GetString("global", "title", nullptr), nullptr);
    EXPECT_EQ(document.GetString("link1", "title", nullptr), nullptr);
    EXPECT_EQ(document.GetInt("link2", "type", 0), 4);
    const cgpack::IniIndex index = cgpack::ScanIni(text);
    // The empty lead block, [global], the lost block with port and title, and [link2], whose
    // closed header ends the loss.
    ASSERT_EQ(index.blocks.size(), 4u);
    EXPECT_TRUE(index.blocks[2].lost);
    EXPECT_EQ(index.blocks[2].keys.size(), 2u);
    EXPECT_FALSE(index.blocks[3].lost);
}

TEST(CgpackIni, CountsLinesLikeAnEditor) {
    // CR LF, a lone CR and a lone LF each end one line, which puts title on 4, the broken header
    // on 5 and url on 6.
    const cgpack::IniIndex index = cgpack::ScanIni("[global]\r\n\r\nlinkCount=1\rtitle=x\n[link1\nurl=u\n\nno equals\n");
    ASSERT_EQ(index.blocks.size(), 3u);
    EXPECT_EQ(index.blocks[1].line, 1);
    ASSERT_EQ(index.blocks[1].keys.size(), 2u);
    EXPECT_EQ(index.blocks[1].keys[0].line, 3);
    EXPECT_EQ(index.blocks[1].keys[1].line, 4);
    EXPECT_EQ(index.blocks[2].keys.at(0).line, 6);
    ASSERT_EQ(index.ignored.size(), 2u);
    EXPECT_EQ(index.ignored[0].kind, cgpack::IgnoredLine::BrokenHeader);
    EXPECT_EQ(index.ignored[0].line, 5);
    EXPECT_EQ(index.ignored[1].kind, cgpack::IgnoredLine::NoEquals);
    EXPECT_EQ(index.ignored[1].line, 8);
}

TEST(CgpackIni, StopsAtANulByteLikeTheReader) {
    // The explicit length, 9 + 12 + 10 + 7 = 38, carries the text past the NUL, where a plain C
    // string would end.
    const std::string text("[global]\nlinkCount=1\ntitle=a\0b\nport=1\n", 38);
    const cgpack::IniIndex index = cgpack::ScanIni(text);
    config::SettingsDocument document;
    ASSERT_TRUE(document.Load(text.data(), text.size()));
    EXPECT_EQ(index.nulLine, 3);
    ASSERT_EQ(index.blocks[1].keys.size(), 2u);
    EXPECT_EQ(index.blocks[1].keys[1].value, "a");
    EXPECT_STREQ(document.GetString("global", "title", ""), "a");
    // The fallback 80 comes back because port=1 lies behind the NUL.
    EXPECT_EQ(document.GetInt("global", "port", 80), 80);
}

}  // namespace
