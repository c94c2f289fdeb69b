#pragma once

#include "content/picture/PictureSettings.h"

#include <QString>
#include <QStringList>

// The profile texts of prepared pictures. A preparation profile (FORMAT_XML of a prepared file) holds the
// frame and every setting; a profile (a key of the key set "FILES_PROFILE") holds the settings without the
// frame and the kind key of the result:
//
//     <DIRERADORA ShopVersion="...">
//       <FRAME Type="0"><POINT X="10" Y="20"/><POINT X="410" Y="220"/></FRAME>
//       <MASK File="files/2024/03_05/13_05/mask.png" Pos="3" Alpha="40"/>
//       <SHARPEN Alpha="20"/>
//       <CANVAS Color="16777215" Border="5"/>
//       <JPEG Compress="85" Width="150" Hight="150" Smart="True"/>
//       <FILE KindKey="kGoods"/>              (profiles only)
//     </DIRERADORA>
//
// Readers find the elements by name among the root's children and stop at the first element or value
// they cannot read; what was read before it stays. Numbers beyond a setting's range are taken at its edge, and
// a polygon keeps its first MaxPolygonPoints points.

// A rectangle frame is written as its left-top and right-bottom points, a polygon as all its points.
QString BuildFormatXML(const PictureSettings &settings, const QString &shopVersion);
// True when the text was read to its end.
bool LoadFormatXML(const QString &text, PictureSettings &settings);
// The settings of a profile, the frame untouched; its kind key is taken only when it is one of the kinds.
bool ApplyProfileXML(const QString &text, PictureSettings &settings, const QStringList &kinds);
// The same with any kind key (the profile editor's reading).
bool LoadProfileXML(const QString &text, PictureSettings &settings);
// A profile's text: the settings without the frame, and the kind key.
QString BuildProfileXML(const PictureSettings &settings, const QString &shopVersion);
