#include <gtest/gtest.h>
#include <winport/windows.h>

namespace {

TEST(GetVolumeInformationW, DriveCSerialIsStable) {
    WCHAR name[MAX_PATH];
    WCHAR fsName[MAX_PATH];
    // The serials start out different, so they cannot compare equal unless a call has written to
    // them.
    DWORD serial1 = 0, serial2 = 1, maxComponent = 0, flags = 0;
    ASSERT_TRUE(GetVolumeInformationW(L"C:\\", name, MAX_PATH, &serial1, &maxComponent, &flags,
                                      fsName, MAX_PATH));
    ASSERT_TRUE(GetVolumeInformationW(L"C:\\", nullptr, 0, &serial2, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(serial1, serial2);
    EXPECT_GT(maxComponent, 0u);
    EXPECT_NE(fsName[0], L'\0');
}

TEST(GetVolumeInformationW, OtherRootsFail) {
    DWORD serial = 0;
    // L"C:" fails only for want of its trailing backslash.
    for (const wchar_t* root : {L"D:\\", L"C:", L"\\\\server\\share\\", L""}) {
        EXPECT_FALSE(GetVolumeInformationW(root, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0))
            << root;
    }
}

TEST(GetVolumeInformationW, TooSmallBufferFails) {
    // One character has room for the terminator alone.
    WCHAR fsName[1];
    EXPECT_FALSE(GetVolumeInformationW(L"C:\\", nullptr, 0, nullptr, nullptr, nullptr, fsName, 1));
}

}  // namespace
