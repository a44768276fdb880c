#pragma once
// What the application publishes about itself to the module host.

namespace orx::identity {

inline constexpr char kVersion[] = "2.3.7.10";
inline constexpr char kBuildDate[] = "2023.12.21";
inline constexpr char kAppId[] = "OrxAVEdit";
inline constexpr char kDisplayName[] = "Orx剪辑";
inline constexpr char kDescription[] =
    "简单易用的视频编辑软件，支持多轨道、精准裁剪、配音、字幕、水印、画中画、转场等功能";
inline constexpr char kCompany[] = "Orx Studio https://www.orx-studio.example";
inline constexpr char kWebsite[] = "https://www.orx-studio.example";

// Global values for the modules.
inline constexpr char kServiceHost[] = "https://api.orx-studio.example/goapi";
inline constexpr int kChannelId = 10;
inline constexpr int kProductType = 2000;
inline constexpr bool kRelease = true;

}  // namespace orx::identity
