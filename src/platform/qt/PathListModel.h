// The Qt model over one list's paths: a plain vector of byte strings shown in one column.
#pragma once

#include "platform/PathStore.h"

#include <QAbstractListModel>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tally {

/// Appends go into the vector at once but are announced to views in batches: the first
/// append schedules one rowsInserted for everything appended until the event loop runs
/// (or until another change needs the view to be up to date). So a check run that
/// appends a million results costs one notification, not a million.
class PathListModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit PathListModel(QString header, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    std::size_t size() const { return store_.size(); }
    std::string text(std::size_t row) const { return store_.text(row); }
    /// Valid until the list next changes.
    std::string_view view(std::size_t row) const { return store_.view(row); }
    /// A copy of every entry, for tests and tools.
    std::vector<std::string> texts() const;
    void setHeader(QString header);

    void append(std::string text);
    void appendMany(std::vector<std::string> texts);
    void appendViews(std::span<const std::string_view> texts);
    void setText(std::size_t row, std::string text);
    void remove(std::size_t row);
    void clear();

    /// Announces every pending append now.
    void publish();

    /// Longer entries are shortened when drawn (never in the list) so that a pathological
    /// entry cannot freeze the window.
    static constexpr int kShownBytes = 4096;
    /// A shortened entry's tooltip shows it whole up to this length.
    static constexpr int kToolTipBytes = 65536;

private:
    void schedulePublish();

    PathStore store_;
    QString header_;
    std::size_t published_ = 0;
    bool publishScheduled_ = false;
};

}  // namespace tally
