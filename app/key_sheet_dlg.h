#pragma once

#include <QDialog>
#include <QStringList>

#include <utility>
#include <vector>

class QTableWidget;

// The sheet of every key of the main window (F1): one row per command, its
// keys on the left (",  /  Ctrl+←" when it has two), what it does on the right.
namespace kv::app {

// The rows the sheet shows: the keys of each command, then its description.
std::vector<std::pair<QString, QString>> KeySheetRows();

class CKeySheetDlg : public QDialog {
    Q_OBJECT

public:
    explicit CKeySheetDlg(const QFont& font, QWidget* parent = nullptr);
    QTableWidget* table() const { return table_; }

private:
    QTableWidget* table_ = nullptr;
};

} // namespace kv::app
