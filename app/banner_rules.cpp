/*
 * Turns a service reply into carousel banners and works out the carousel's geometry and slide
 * order. `bannersOf` finds the data entry keyed "banners", parses its string value as a second
 * JSON document, keeps only entries whose link passes `isWebLink`, and trims each picture address
 * at its first "?". The geometry helpers all start from one banner size and a fixed 12-pixel gap.
 * `step` gives the indices that slide into the two visible slots next.
 */
#include "app/banner_rules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace banner_rules {

bool isWebLink(const QString& link) {
    // StrictMode rejects ill-formed text, and the host check drops relative addresses such as
    // "/page", which parse but have no host.
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QList<Banner> bannersOf(const QJsonObject& reply) {
    QList<Banner> out;
    if (reply.value(QStringLiteral("status")).toInt() != 1) {
        return out;
    }
    const QJsonArray data = reply.value(QStringLiteral("data")).toArray();
    QJsonArray list;
    for (const QJsonValue& entry : data) {
        const QJsonObject e = entry.toObject();
        if (e.value(QStringLiteral("key")).toString() == QLatin1String("banners")) {
            // The entry's value is JSON text held inside a string, so it is parsed again.
            // Malformed text or a non-array gives an empty list and no banners. Only the first
            // "banners" entry is used.
            list = QJsonDocument::fromJson(e.value(QStringLiteral("values")).toString().toUtf8())
                       .array();
            break;
        }
    }
    for (const QJsonValue& v : list) {
        const QJsonObject b = v.toObject();
        const QString link = b.value(QStringLiteral("linkUrl")).toString();
        if (!isWebLink(link)) {
            continue;
        }
        const QString pic = b.value(QStringLiteral("picUrl")).toString();
        // "a.png?w=1" becomes "a.png"; a picture address without "?" is kept whole.
        out.append({pic.left(pic.indexOf(QLatin1Char('?')) < 0 ? pic.size()
                                                               : pic.indexOf(QLatin1Char('?'))),
                    link});
    }
    return out;
}

QSize bannerSize(int availableScreenWidth) {
    if (availableScreenWidth <= 1399) {
        // 544 x 204.
        return QSize(680 * 4 / 5, 255 * 4 / 5);
    }
    return QSize(680, 255);
}

QSize stripSize(QSize banner) {
    // For 680 x 255 this gives 1372 x 290.
    return QSize(2 * banner.width() + 12, banner.height() + 35);
}

QRect slot(QSize banner, int index) {
    const int w = banner.width();
    const int h = banner.height();
    switch (index) {
        case 0:
            // Slots 0 and 3 lie just outside the strip on either side. Any index above 2 falls to
            // slot 3.
            return QRect(-w - 12, 0, w, h);
        case 1:
            return QRect(0, 0, w, h);
        case 2:
            return QRect(w + 12, 0, w, h);
        default:
            return QRect(2 * w + 24, 0, w, h);
    }
}

int indicatorX(QSize banner, int count, int i) {
    // Dots are 32 pixels apart, with the row centred on the strip plus 20. For width 680 and 3
    // dots: x0 = (1372 - 96 + 20) / 2 = 648, so the dots are at 648, 680 and 712.
    const int x0 = (2 * banner.width() + 12 - 32 * count + 20) / 2;
    return x0 + 32 * i;
}

Step step(int current, int count) {
    Step s;
    // With count 3: current 0 gives next 1 and after 2; current 1 gives next 2 and after 3, which
    // wraps to 0; current 2 wraps to next 0 and after 1.
    if (current + 1 < count) {
        s.next = current + 1;
        s.after = current + 2;
    } else {
        s.next = 0;
        s.after = 1;
    }
    // With one banner (or none), next is 0 and after also ends at 0.
    if (s.after >= count) {
        s.after = 0;
    }
    return s;
}

}  // namespace banner_rules
