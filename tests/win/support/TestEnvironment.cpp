// What the client starts before any window exists, started once for the
// in-process tests: OLE on this thread and GDI+.
#include <windows.h>
#include "framework/GdiPlus.h"
#include <ole2.h>

#include <gtest/gtest.h>

namespace {

class ClientPlatform : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::GdiplusStartup(&m_token, &input, nullptr), Gdiplus::Ok);
    }
    void TearDown() override {
        Gdiplus::GdiplusShutdown(m_token);
        ::OleUninitialize();
    }

private:
    ULONG_PTR m_token = 0;
};

const auto* const g_platform = ::testing::AddGlobalTestEnvironment(new ClientPlatform);

}  // namespace
