#pragma once

#include <QStringList>

// A dynamic array of strings.
using TStringArray = QStringList;

// The program's version as shown on the splash and in reports.
inline constexpr const char *kProgramVersion = VELMARA_VERSION; // project(VERSION) in CMakeLists.txt
inline constexpr const char *kProductName = "Velmara";
