#include "foundation/setting.h"

#include <QJsonValue>

Setting::Setting()
    : setting::Base(nullptr),
      runTime(this),
      user(this),
      menu(this),
      colorPanel(this),
      penPanel(this),
      toolsSetting(this),
      publish(this),
      team(this),
      layerPanel(this),
      storage(this) {
    // "s.dat" stays in the data folder for the life of the process, even if
    // the cache folder is moved later.
    storage.setFolder(runTime.dataDir);
}

Setting::~Setting() {
    // The program never destroys the root; a test that does must not leave
    // running threads behind.
    if (storage.isRunning() || runTime.thread.isRunning()) {
        stop();
    }
}

Setting* Setting::instance() {
    static Setting* s_instance = nullptr;
    if (!s_instance) {
        s_instance = new Setting();
    }
    return s_instance;
}

QList<setting::Base*> Setting::groups() {
    return {&user,    &menu, &colorPanel, &penPanel, &toolsSetting,
            &publish, &team, &layerPanel, &runTime};
}

void Setting::load() {
    storage.start();
    root = storage.readFile();
    if (!root.isEmpty()) {
        for (setting::Base* group : groups()) {
            // A writing lookup: a missing key is added with a null value,
            // which the next write carries until that group saves.
            const QJsonValue value = root[group->jsonKey()];
            group->deserialize(value.toObject());
        }
    }
    runTime.thread.start();
}

void Setting::save() {
    for (setting::Base* group : groups()) {
        if (group->dirty) {
            group->dirty = false;
            root.insert(group->jsonKey(), group->serialize());
        }
    }
    storage.enqueue(root);
}

void Setting::stop() {
    storage.stop();
    runTime.thread.stop();
    storage.wait(5000);
    runTime.thread.wait(5000);
}
