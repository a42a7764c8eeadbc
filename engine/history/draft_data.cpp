/*
 * Builds, loads and locates the records of one draft. create fills new records with defaults and
 * picks the folder name. load first finishes any interrupted save and clears leftover temporaries,
 * then rebuilds both record pairs from whichever files exist. The live-queue methods number the
 * working otherreplayactions by arrival, so that two callers asking to drop the head remove it
 * only once. The record setters take ownership of what they are given. Every file read goes
 * through readMessageFile, which rejects oversized or short reads before parsing.
 */
#include "engine/history/draft_data.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QUuid>
#include <climits>

#include "engine/history/auto_save_snapshot.h"
#include "engine/history/draft_leftovers.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/ExportDraftInfoModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "foundation/file_utils.h"
#include "foundation/setting.h"

namespace {

// These defaults are shared by the saved and the working record of a new draft. createver stamps
// kRecordVersion.
void initDrawData(DrawData& d) {
    d.set_device("pc");
    d.set_bgcolor(-1);
    d.set_hassetpiccount(true);
    d.set_createver(DraftData::kRecordVersion);
}

// The working record that follows a full save: the canvas state and the room
// transfer state of the saved record, without its history, layers or frames.
void takeSavedState(const DrawData& s, DrawData& w) {
    w.set_device(s.device());
    w.set_bgcolor(s.bgcolor());
    w.set_bgishide(s.bgishide());
    w.set_activelayer(s.activelayer());
    w.set_layercount(s.layercount());
    w.set_maxlayercount(s.maxlayercount());
    w.set_maxmem(s.maxmem());
    w.set_finalmem(s.finalmem());
    w.set_canvaswidth(s.canvaswidth());
    w.set_canvasheight(s.canvasheight());
    w.set_canvasratetype(s.canvasratetype());
    w.set_initcanvaswidth(s.initcanvaswidth());
    w.set_initcanvasheight(s.initcanvasheight());
    w.set_initratetype(s.initratetype());
    w.set_maxcanvassize(s.maxcanvassize());
    w.set_hassetpiccount(s.hassetpiccount());
    w.set_piccount(s.piccount());
    // The maps are merged into w by key, so keys that w already has and s lacks survive. With the
    // fresh w that load passes in, this is a plain copy.
    for (const auto& u : s.users())
        (*w.mutable_users())[u.first] = u.second;
    for (const auto& m : s.mplayers())
        (*w.mutable_mplayers())[m.first] = m.second;
    *w.mutable_transferactions() = s.transferactions();
    w.set_transfernumber(s.transfernumber());
    w.set_transferbeginnumber(s.transferbeginnumber());
    w.set_transfermarknumber(s.transfermarknumber());
    *w.mutable_redoundoactions() = s.redoundoactions();
    for (const auto& r : s.receivenumbers())
        (*w.mutable_receivenumbers())[r.first] = r.second;
    w.set_createver(s.createver());
    w.set_ppi(s.ppi());
    *w.mutable_otherreplayactions() = s.otherreplayactions();
    w.set_touguangtaion(s.touguangtaion());
    w.set_lossprocess(s.lossprocess());
    w.set_gifmakeopen(s.gifmakeopen());
}

}  // namespace

// The gate is a shared_ptr handed to every snapshot, so a snapshot still held by the worker keeps
// the gate alive after this draft is destroyed.
DraftData::DraftData()
    : info_(new ExportDraftInfo),
      savedDrawData_(new DrawData),
      savedBrushData_(new BrushData),
      workDrawData_(new DrawData),
      workBrushData_(new BrushData),
      gate_(std::make_shared<DraftSaveGate>()) {}

DraftData::~DraftData() = default;

// A room takes precedence over folderName. Example: user 42 in room 7 gets the folder "42_7"
// whatever folderName says.
std::unique_ptr<DraftData> DraftData::create(const DraftRoom* room, const QString& folderName) {
    std::unique_ptr<DraftData> d(new DraftData);
    initDrawData(*d->savedDrawData_);
    initDrawData(*d->workDrawData_);

    ExportDraftInfo& info = *d->info_;
    const int userId = Setting::instance()->user.id;
    info.set_painttime(0);
    QString folder;
    if (room)
        folder = QString::number(userId) + "_" + QString::number(room->id);
    else if (!folderName.isEmpty())
        folder = folderName;
    else
        folder = QUuid::createUuid().toString(QUuid::WithoutBraces);
    info.set_foldername(folder.toStdString());
    info.set_compresslayerdata(true);
    info.set_compresslayertype(2);
    info.set_isexternal(true);
    info.set_userid(userId);
    info.set_activeid(-1);
    info.set_ratetype(7);
    info.set_hassetpiccount(true);
    info.set_syncpos(0);
    info.set_paintver(kRecordVersion);
    info.set_roomid(room ? room->id : 0);
    info.set_mpver(room ? room->paintVersion : 0);
    // The clock is read once, so createtime (stored as a string) and modifytime hold the same
    // instant.
    const qint64 now = draftClockMs();
    info.set_createtime(QString::number(now).toStdString());
    info.set_modifytime(now);
    return d;
}

void DraftData::setWorkDrawData(DrawData* data) {
    if (data) {
        // A new record is a new queue: numbers of the old one are not reused.
        if (workDrawData_) {
            // Example: the head is 10 with 3 queued records numbered 10 to 12. The new head
            // becomes 14, which skips 13 as well, so no number the old queue held or would have
            // handed out next is reused.
            liveQueueHeadSeq_ += workDrawData_->otherreplayactions_size() + 1;
        }
        // The taken mark is cleared, so a later dropTakenLiveQueueHead aimed at the old queue
        // removes nothing.
        takenLiveQueueSeq_ = -1;
        workDrawData_.reset(data);
    }
}

void DraftData::markLiveQueueHeadTaken() {
    const DrawData* work = workDrawData_.get();
    // The mark is -1 on an empty queue, so a later drop through it fails.
    takenLiveQueueSeq_ = work && work->otherreplayactions_size() > 0 ? liveQueueHeadSeq_ : -1;
}

bool DraftData::dropLiveQueueHead(qint64 seq) {
    DrawData* work = workDrawData_.get();
    // Example: the history and the replay both ask to drop 10. The first call removes the head and
    // moves it to 11; the second sees 10 != 11 and returns false.
    if (seq < 0 || seq != liveQueueHeadSeq_ || !work || work->otherreplayactions_size() == 0) {
        return false;
    }
    work->mutable_otherreplayactions()->DeleteSubrange(0, 1);
    ++liveQueueHeadSeq_;
    return true;
}

bool DraftData::dropTakenLiveQueueHead() {
    const qint64 seq = takenLiveQueueSeq_;
    // The mark is cleared before the drop, so it is used at most once even when the drop fails.
    takenLiveQueueSeq_ = -1;
    return dropLiveQueueHead(seq);
}

void DraftData::clearLiveQueue() {
    DrawData* work = workDrawData_.get();
    if (work) {
        // The head advances past every removed record: head 5 with 2 queued records becomes 7.
        liveQueueHeadSeq_ += work->otherreplayactions_size();
        work->clear_otherreplayactions();
    }
    takenLiveQueueSeq_ = -1;
}

void DraftData::setWorkBrushData(BrushData* data) {
    if (data)
        workBrushData_.reset(data);
}
void DraftData::setSavedDrawData(DrawData* data) {
    if (data)
        savedDrawData_.reset(data);
}
void DraftData::setSavedBrushData(BrushData* data) {
    if (data)
        savedBrushData_.reset(data);
}

void DraftData::setDataPath(const QString& path) {
    dataPath_ = path;
    // The cached textures folder is cleared, so texturesPath() builds it again under the new
    // folder.
    texturesPath_.clear();
}

QString DraftData::folderName() const {
    return QString::fromStdString(info_->foldername());
}

QString DraftData::file(const char* name) const {
    return dataFile(dataPath_, name);
}

QString DraftData::dataFile(const QString& dataPath, const char* name) {
    return dataPath + QDir::separator() + QLatin1String(name);
}

QString DraftData::infoPath() const {
    return file("info");
}
QString DraftData::tmpInfoPath() const {
    return file("tmp_info");
}
QString DraftData::helperPath() const {
    return file("helper");
}
QString DraftData::paintPath() const {
    return file("paint.dat");
}
QString DraftData::paintTmpPath() const {
    return file("paintTmp.dat");
}
QString DraftData::brushPath() const {
    return file("brush.dat");
}
QString DraftData::brushTmpPath() const {
    return file("brushTmp.dat");
}
QString DraftData::paintAsPath() const {
    return file("paint_as.dat");
}
QString DraftData::paintTmpAsPath() const {
    return file("paintTmp_as.dat");
}
QString DraftData::brushAsPath() const {
    return file("brush_as.dat");
}
QString DraftData::brushTmpAsPath() const {
    return file("brushTmp_as.dat");
}
QString DraftData::photosPath() const {
    return file("photos");
}

QString DraftData::makePhotosPath() const {
    const QString p = photosPath();
    ensureDir(p);
    return p;
}

QString DraftData::layersPath() const {
    const QString p = file("layers");
    ensureDir(p);
    return p;
}

QString DraftData::texturesPath() {
    // The folder is created only on the first call after each setDataPath. Later calls return the
    // cached path without checking the disk.
    if (texturesPath_.isEmpty()) {
        texturesPath_ = file("textures");
        ensureDir(texturesPath_);
    }
    return texturesPath_;
}

QString DraftData::coverPath(bool forWrite) const {
    const QString cover = file("cover");
    // Writing always targets "cover". Reading falls back to "cover.jpg" without checking that it
    // exists.
    if (forWrite || QFileInfo::exists(cover))
        return cover;
    return file("cover.jpg");
}

bool DraftData::load() {
    // A save cut off after its temporary files were complete is finished
    // first, so the draft opens as that save wrote it.
    if (finishPendingSnapshot(dataPath_)) {
        ExportDraftInfo stored;
        if (readMessageFile(infoPath(), stored))
            copyInfoFrom(stored);
    }
    {
        // Temporary files of writes that a kill cut short are never read.
        QMutexLocker lock(&gate_->mutex);
        // Holding the gate keeps an autosave of this draft from writing temporaries while they are
        // being removed.
        removeDraftLeftovers(dataPath_);
    }
    const bool savedExist = QFileInfo::exists(paintPath()) && QFileInfo::exists(brushPath());
    const bool autoSave = info_->isautosave();
    // A file that is there and does not read is damage; one that is missing
    // leaves its record empty as before.
    recordsDamaged_ = false;
    // A read that fails leaves the record as the parse left it. The damage flag is set only when
    // the file exists, so a missing file counts as an empty record.
    auto read = [this](const QString& path, google::protobuf::Message& record) {
        if (!readMessageFile(path, record) && QFileInfo::exists(path))
            recordsDamaged_ = true;
    };
    if (savedExist) {
        savedDrawData_.reset(new DrawData);
        savedBrushData_.reset(new BrushData);
        read(paintPath(), *savedDrawData_);
        read(brushPath(), *savedBrushData_);
        workDrawData_.reset(new DrawData);
        workBrushData_.reset(new BrushData);
        // With a saved pair present, isautosave decides the working pair: it is read from the
        // "_as" files, or rebuilt from the saved record's state when the last write was a full
        // save.
        if (autoSave) {
            read(paintAsPath(), *workDrawData_);
            read(brushAsPath(), *workBrushData_);
        } else {
            takeSavedState(*savedDrawData_, *workDrawData_);
        }
        return true;
    }
    savedDrawData_.reset(new DrawData);
    savedBrushData_.reset(new BrushData);
    // With no saved pair and no autosave, the working records are left as they were and the caller
    // reports failure.
    if (!autoSave)
        return false;
    workDrawData_.reset(new DrawData);
    workBrushData_.reset(new BrushData);
    read(paintAsPath(), *workDrawData_);
    read(brushAsPath(), *workBrushData_);
    return true;
}

void DraftData::copyInfoFrom(const ExportDraftInfo& o) {
    ExportDraftInfo& i = *info_;
    i.set_title(o.title());
    i.set_activename(o.activename());
    i.set_activeid(o.activeid());
    // isautosave is among the copied fields, so after load's reread it decides which working files
    // load reads.
    i.set_isautosave(o.isautosave());
    i.set_compresslayerdata(o.compresslayerdata());
    i.set_compresslayertype(o.compresslayertype());
    i.set_coverwidth(o.coverwidth());
    i.set_coverheight(o.coverheight());
    i.set_ratetype(o.ratetype());
    i.set_canvaswidth(o.canvaswidth());
    i.set_canvasheight(o.canvasheight());
    i.set_paintver(o.paintver());
    i.set_fullscreen(o.fullscreen());
    i.set_screenwidth(o.screenwidth());
    i.set_screenheight(o.screenheight());
    i.set_maxlayercount(o.maxlayercount());
    i.set_layercount(o.layercount());
    i.set_maxmem(o.maxmem());
    i.set_finalmem(o.finalmem());
    i.set_initcanvaswidth(o.initcanvaswidth());
    i.set_initcanvasheight(o.initcanvasheight());
    i.set_initratetype(o.initratetype());
    i.set_maxcanvassize(o.maxcanvassize());
    i.set_hassetpiccount(o.hassetpiccount());
    i.set_piccount(o.piccount());
    i.set_roomid(o.roomid());
    i.set_syncpos(o.syncpos());
    i.set_lastsavesynpos(o.lastsavesynpos());
    i.set_mpver(o.mpver());
    i.set_painttime(o.painttime());
}

void DraftData::setCanvasSize(int width, int height, int coverWidth, int coverHeight, int rateType,
                              bool initial) {
    // An out-of-range rate type goes into the records as SELF_DEFINE, while the info record keeps
    // the raw value. Example: 99 becomes SELF_DEFINE in workDrawData but stays 99 in info.
    const auto rate = DrawData::CanvasRateType_IsValid(rateType)
                          ? static_cast<DrawData::CanvasRateType>(rateType)
                          : DrawData::SELF_DEFINE;
    workDrawData_->set_canvaswidth(width);
    workDrawData_->set_canvasheight(height);
    workDrawData_->set_canvasratetype(rate);
    // A later resize changes only the working canvas size. The cover and initial sizes are set
    // once, by the initial call.
    if (!initial)
        return;
    info_->set_coverwidth(coverWidth);
    info_->set_coverheight(coverHeight);
    info_->set_canvaswidth(width);
    info_->set_canvasheight(height);
    info_->set_ratetype(rateType);
    info_->set_initcanvaswidth(width);
    info_->set_initcanvasheight(height);
    info_->set_initratetype(rateType);
    workDrawData_->set_initcanvaswidth(width);
    workDrawData_->set_initcanvasheight(height);
    workDrawData_->set_initratetype(rate);
}

void DraftData::deleteFolder() {
    // With no data path, nothing is removed.
    if (!dataPath_.isEmpty())
        removePath(dataPath_);
}

void DraftData::addBrushInfo(const std::string& penId, const Brush& brush) {
    auto* infos = workBrushData_->mutable_brushinfos();
    auto it = infos->find(penId);
    if (it != infos->end()) {
        *it->second.mutable_brush() = brush;
        return;
    }
    BrushInfo& entry = (*infos)[penId];
    *entry.mutable_brush() = brush;
    entry.set_brushcount(1);
}

int DraftData::groupActionsByUser(QMap<int, int>* counts) const {
    int strokes = 0;
    for (const auto& any : savedDrawData_->allactions()) {
        // A PaintMsg counts as a stroke, and toward its user, only when it unpacks and wraps a
        // DrawLine. A bare DrawLine counts but has no user, and any other action is skipped.
        if (any.Is<PaintMsg>()) {
            PaintMsg msg;
            if (!any.UnpackTo(&msg) || !msg.msg().Is<DrawLine>())
                continue;
            ++strokes;
            if (counts)
                (*counts)[msg.userid()] = counts->value(msg.userid(), 0) + 1;
        } else if (any.Is<DrawLine>()) {
            ++strokes;
        }
    }
    return strokes;
}

QString draftInfoPath(const QString& folder) {
    return folder + QDir::separator() + QStringLiteral("info");
}

Brush* findBrushInfo(BrushData& data, const char* penId) {
    // A null penId yields null instead of searching the map.
    if (!penId)
        return nullptr;
    auto* infos = data.mutable_brushinfos();
    auto it = infos->find(penId);
    if (it == infos->end())
        return nullptr;
    return it->second.mutable_brush();
}

bool readMessageFile(const QString& path, google::protobuf::Message& message) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // A record can never be larger than protobuf's 2 GiB limit; refuse before
    // allocating for a damaged or hostile size.
    if (f.size() >= INT_MAX)
        return false;
    const QByteArray bytes = f.readAll();
    // A read shorter than the file's size fails instead of parsing a truncated record.
    if (bytes.size() != f.size())
        return false;
    return message.ParseFromArray(bytes.constData(), bytes.size());
}

qint64 draftClockMs() {
    return QDateTime::currentMSecsSinceEpoch();
}
