// The annotations the reference pictures of the sample network show: the town's map under it
// (examples/sample-map.jpg), a description box and both legends, in fonts large enough to read at
// 1:2; and the comparison with a stored reference picture.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QString>

#include <cstdlib>
#include <string>

#include "display/Styles.h"
#include "model/WindowSettings.h"

namespace zan {

inline QRgb ToQColorForTest(TColor24 c) {
    return qRgb(RedOf(c), GreenOf(c), BlueOf(c));
}

// `mapPath` names the map picture as the network file stores it.
inline void SetSampleAnnotations(TWindowSettings& w, const std::string& mapPath = "sample-map.jpg") {
    TLogFont big = w.Labels.LogFontArray[0];
    big.FaceName = "Arial";
    big.Height = -34;
    big.Weight = 700;
    w.Labels.LogFontArray[10] = big;
    w.Labels.FontColorArray[10] = 0x402000; // dark blue (red in the low byte)
    big.Height = -28;
    big.Weight = 400;
    w.Labels.LogFontArray[9] = big;
    w.Labels.FontColorArray[9] = 0;

    TDescriptionBox& d = w.adescription;
    d.x = 60;
    d.y = 60;
    d.project = "Sample town network";
    d.writeproject = true;
    d.projectfont = 10;
    d.author = "Traffic section";
    d.writeauthor = true;
    d.authorfont = 9;
    d.description = "Base year roads\r\nLanes from the counts";
    d.writedescription = true;
    d.descriptionfont = 9;
    d.showcaptions = true;
    d.drawbox = true;

    TWidthData& wd = w.wd;
    for (int t = 1; t <= 5; ++t)
        wd.nodeentitylegend[static_cast<std::size_t>(t)] = true;
    for (int t = 1; t <= 7; ++t)
        wd.linkentitylegend[static_cast<std::size_t>(t)] = true;
    wd.anodelegend = {60, 400, 9, true};
    wd.alinklegend = {1200, 60, 9, true};

    TBackgrounds& b = w.Backgrounds;
    b.BackgroundName[1] = mapPath;
    b.BackLeft[1] = 0;
    b.BackTop[1] = 0;
    b.BackXScale[1] = 5; // 720 x 520 pixels over the town's 3600 x 2600 units
    b.BackYScale[1] = 5;
}

// Compares with the stored picture reference/NAME.png: at most 0.5 % of the pixels may differ by
// more than a quarter of a channel's range (text rasterisation differs slightly between font
// builds). ZAN_UPDATE_REFERENCES=1 writes the picture instead.
inline void CompareWithReference(const QImage& image, const char* name, const char* folder = "reference") {
    const QString path = QString::fromLatin1(folder) + QStringLiteral("/") + QString::fromLatin1(name) +
                         QStringLiteral(".png");
    if (std::getenv("ZAN_UPDATE_REFERENCES") != nullptr) {
        QDir().mkpath(QString::fromLatin1(folder));
        ASSERT_TRUE(image.save(path));
        return;
    }
    QImage reference(path);
    ASSERT_FALSE(reference.isNull()) << path.toStdString();
    reference = reference.convertToFormat(QImage::Format_RGB32);
    const QImage actual = image.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(reference.size(), actual.size());
    long differing = 0;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb p = actual.pixel(x, y), q = reference.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 64 || std::abs(qGreen(p) - qGreen(q)) > 64 ||
                std::abs(qBlue(p) - qBlue(q)) > 64)
                ++differing;
        }
    EXPECT_LE(differing, actual.width() * actual.height() / 200) << name;
    if (differing > actual.width() * actual.height() / 200)
        actual.save(QDir::tempPath() + QStringLiteral("/") + QString::fromLatin1(name) +
                    QStringLiteral("-actual.png"));
}

} // namespace zan
