/*
 * Keeps every entry in store_ but shows views only the first published_ of them: appends add to
 * the store at once and queue a single publish(), which announces all rows added since the last
 * one. setText() and remove() publish first, so the rows they name are rows the views already
 * know, and clear() resets both counts together.
 */
#include "platform/qt/PathListModel.h"

#include <QMetaObject>

namespace tally {

PathListModel::PathListModel(QString header, QObject* parent)
    : QAbstractListModel(parent), header_(std::move(header)) {}

int PathListModel::rowCount(const QModelIndex& parent) const {
    // Counts published rows only, so entries appended since the last publish stay hidden from
    // views until it runs.
    return parent.isValid() ? 0 : static_cast<int>(published_);
}

QVariant PathListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= published_) return {};
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    const std::string_view text = store_.view(static_cast<std::size_t>(index.row()));
    const bool shortened = text.size() > static_cast<std::size_t>(kShownBytes);
    // An entry drawn whole needs no tooltip of its own, and having none lets the list's
    // own tooltip show over it. A shortened one shows its full text there, within reason.
    if (role == Qt::ToolTipRole && !shortened) return {};
    // Example: a 5000-byte entry draws as its first 4096 bytes plus "…", and its tooltip shows all
    // 5000 bytes, since that is within 65536.
    const int shown = role == Qt::ToolTipRole ? kToolTipBytes : kShownBytes;
    if (text.size() <= static_cast<std::size_t>(shown))
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    return QString::fromUtf8(text.data(), shown) + QStringLiteral("…");
}

QVariant PathListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole) return header_;
    return {};
}

std::vector<std::string> PathListModel::texts() const {
    std::vector<std::string> all;
    all.reserve(store_.size());
    for (std::size_t row = 0; row < store_.size(); ++row) all.push_back(store_.text(row));
    return all;
}

void PathListModel::setHeader(QString header) {
    header_ = std::move(header);
    emit headerDataChanged(Qt::Horizontal, 0, 0);
}

void PathListModel::schedulePublish() {
    // Only the first append of a batch queues a call; publish() clears the flag, so later appends
    // queue the next one.
    if (publishScheduled_) return;
    publishScheduled_ = true;
    QMetaObject::invokeMethod(this, &PathListModel::publish, Qt::QueuedConnection);
}

void PathListModel::publish() {
    publishScheduled_ = false;
    if (published_ == store_.size()) return;
    // Example: 3 rows published and 5 stored announces rows 3 to 4.
    beginInsertRows({}, static_cast<int>(published_), static_cast<int>(store_.size()) - 1);
    published_ = store_.size();
    endInsertRows();
}

void PathListModel::append(std::string text) {
    store_.append(text);
    schedulePublish();
}

void PathListModel::appendMany(std::vector<std::string> texts) {
    if (texts.empty()) return;
    store_.reserve(store_.size() + texts.size());
    for (std::string& text : texts) {
        store_.append(text);
        std::string().swap(text);  // give each copy's memory back as we go
    }
    schedulePublish();
}

void PathListModel::appendViews(std::span<const std::string_view> texts) {
    if (texts.empty()) return;
    store_.reserve(store_.size() + texts.size());
    for (const std::string_view text : texts) store_.append(text);
    schedulePublish();
}

void PathListModel::setText(std::size_t row, std::string text) {
    // Without this, index() of a row not yet announced would be invalid and the change would reach
    // no view.
    publish();
    store_.set(row, text);
    const QModelIndex changed = index(static_cast<int>(row));
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

void PathListModel::remove(std::size_t row) {
    publish();
    beginRemoveRows({}, static_cast<int>(row), static_cast<int>(row));
    store_.remove(row);
    // The publish above has already announced everything, so the new count is exactly one less.
    published_ = store_.size();
    endRemoveRows();
}

void PathListModel::clear() {
    // A pending queued publish later finds both counts at zero and does nothing.
    beginResetModel();
    store_.clear();
    published_ = 0;
    endResetModel();
}

}  // namespace tally
