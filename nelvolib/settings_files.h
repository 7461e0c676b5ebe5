// The files the shell keeps its settings and links in, under the install
// directory.
#pragma once

inline constexpr const char* kNelvoCfg = "DATA\\CONFIG\\NELVO.CFG";
inline constexpr const char* kDesktopCfg = "DATA\\CONFIG\\DESKTOP.CFG";
inline constexpr const char* kFileTypeCfg = "DATA\\CONFIG\\FILETYPE.CFG";
inline constexpr const char* kLinksFile = "DATA\\CONFIG\\DESKLINK.DAT";
