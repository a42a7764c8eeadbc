/*
 * Writes a fixed seed.json into a data folder, creating the folder first. It holds two factions,
 * one recommend type, two topics, one activity, one album, two dictionary keys and one update
 * record.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

// A small seed file of the documented form, written into a service data folder
// before the service starts.
inline bool writeTestSeed(const QString& dataDir) {
    QDir().mkpath(dataDir);
    QFile f(dataDir + QStringLiteral("/seed.json"));
    // Truncate replaces any seed an earlier test left in the same folder. A failed open returns
    // false before anything is written.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(R"json({
  "factions": [{"id": 1, "name": "插画", "description": "插画作品"}, {"id": 2, "name": "漫画", "description": ""}],
  "recommendTypes": [{"id": 3, "name": "新人专区", "difficultStart": "2.5"}],
  "topics": [{"id": 101, "name": "猫", "coverUrl": "https://example.invalid/cat.png", "memberCount": 12},
             {"id": 102, "name": "狗", "coverUrl": "", "memberCount": 3}],
  "activities": [{"id": 201, "name": "夏日", "coverUrl": "", "memberCount": 7}],
  "albums": [{"id": 301, "albumName": "我的画集", "picUrl": "https://example.invalid/a.png"}],
  "dictionary": [{"key": "banners", "values": "[{\"url\":\"https://example.invalid/b.png\",\"linkUrl\":\"\"}]"},
                 {"key": "tim.signature", "values": "sig"}],
  "update": {"platform": "PC", "update_ver_code": "121", "update_ver_name": "1.2.1",
             "update_content": "修复\r\n改进", "update_url": "https://example.invalid/setup.exe",
             "update_force": false, "update_show_ignore": true}
})json");
    // The error state is checked after the write, so a failed write reports false even though the
    // open succeeded.
    return f.error() == QFile::NoError;
}
