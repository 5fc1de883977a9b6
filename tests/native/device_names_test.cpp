#include <gtest/gtest.h>

#include <string>

#include "framework/DeviceNames.h"

namespace {

TEST(DeviceNames, WindowsOpensTheDeviceForTheseNamesAndAFileForTheRest) {
    const struct {
        std::u16string name;
        bool device;
    } cases[] = {
        {u"CON", true},         {u"prn", true},           {u"Aux", true},         {u"nUl", true},
        {u"COM1", true},        {u"com9", true},          {u"LPT1", true},        {u"lpt9", true},
        {u"COM\u00B9", true},   {u"com\u00B2", true},     {u"LPT\u00B3", true},   {u"lpt\u00B9.log", true},
        // An extension, blanks before it, dots and blanks at the end.
        {u"nul.txt", true},     {u"NUL.tar.gz", true},    {u"com1 .exe", true},   {u"CON.", true},
        {u"CON. ", true},       {u"con  ", true},         {u"Aux . ", true},      {u"prn:stream", true},
        // Files.
        {u"", false},           {u"COM0", false},         {u"LPT0", false},       {u"COM10", false},
        {u"COM\u2074", false},  {u"COM\u00BC", false},    {u"CONSOLE", false},    {u"CONIN$", false},
        {u"LPT", false},        {u"nul-free", false},     {u" CON", false},       {u"x.con", false},
        {u".con", false},       {u"\u6E38\u620Fcon", false}, {u"\uFF23ON", false}, {u"C\u00D6M1", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(framework::IsDeviceName(std::wstring(c.name.begin(), c.name.end())), c.device)
            << std::string(c.name.begin(), c.name.end());
    }
}

}  // namespace
