#include "tests/win/support/Packages.h"

#include "tests/support/PngWriter.h"

namespace testing_support {

std::string MinimalSettings(const std::string& extraGlobalKeys) {
    return "[global]\r\nlinkCount=1\r\ntitle=\xb2\xe2\xca\xd4\r\n" + extraGlobalKeys +
           "[link1]\r\nurl=http://127.0.0.1/\r\nx=0\r\ny=0\r\nwidth=100\r\nheight=80\r\ntype=4\r\n";
}

std::vector<ZipEntry> MinimalPackage(const std::string& settings) {
    return {{"config/cg.txt", settings}, {"config/main1.png", SolidPng(40, 30, 0x204080ff)}};
}

}  // namespace testing_support
