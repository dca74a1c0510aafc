#include "platform/qt/PathListModel.h"

#include <QMetaObject>

namespace tally {

PathListModel::PathListModel(QString header, QObject* parent)
    : QAbstractListModel(parent), header_(std::move(header)) {}

int PathListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(published_);
}

QVariant PathListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= published_) return {};
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    const std::string& text = texts_[static_cast<std::size_t>(index.row())];
    if (text.size() <= static_cast<std::size_t>(kShownBytes))
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    return QString::fromUtf8(text.data(), kShownBytes) + QStringLiteral("…");
}

QVariant PathListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole) return header_;
    return {};
}

void PathListModel::setHeader(QString header) {
    header_ = std::move(header);
    emit headerDataChanged(Qt::Horizontal, 0, 0);
}

void PathListModel::schedulePublish() {
    if (publishScheduled_) return;
    publishScheduled_ = true;
    QMetaObject::invokeMethod(this, &PathListModel::publish, Qt::QueuedConnection);
}

void PathListModel::publish() {
    publishScheduled_ = false;
    if (published_ == texts_.size()) return;
    beginInsertRows({}, static_cast<int>(published_), static_cast<int>(texts_.size()) - 1);
    published_ = texts_.size();
    endInsertRows();
}

void PathListModel::append(std::string text) {
    texts_.push_back(std::move(text));
    schedulePublish();
}

void PathListModel::appendMany(std::vector<std::string> texts) {
    if (texts.empty()) return;
    if (texts_.empty()) texts_ = std::move(texts);
    else texts_.insert(texts_.end(), std::make_move_iterator(texts.begin()),
                       std::make_move_iterator(texts.end()));
    schedulePublish();
}

void PathListModel::setText(std::size_t row, std::string text) {
    publish();
    texts_[row] = std::move(text);
    const QModelIndex changed = index(static_cast<int>(row));
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

void PathListModel::remove(std::size_t row) {
    publish();
    beginRemoveRows({}, static_cast<int>(row), static_cast<int>(row));
    texts_.erase(texts_.begin() + static_cast<std::ptrdiff_t>(row));
    published_ = texts_.size();
    endRemoveRows();
}

void PathListModel::clear() {
    beginResetModel();
    texts_.clear();
    texts_.shrink_to_fit();
    published_ = 0;
    endResetModel();
}

}  // namespace tally
