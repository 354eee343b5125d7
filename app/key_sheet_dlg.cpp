/*
 * Builds the keyboard reference dialog. KeySheetRows walks the key bindings in their order and
 * merges bindings that share a command into one row. That row's keys are joined by "  /  ", and
 * its description comes from the first binding seen for the command. The dialog constructor puts
 * those rows into a read-only, unselectable two-column table and sizes the window around it.
 */
#include "key_sheet_dlg.h"

#include "key_commands.h"
#include "ui_texts.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kv::app {

// rows and commands grow together, so index i names the same command in both. Example: bindings
// A(Left), B(Space), A(Ctrl+Left) give two rows, "Left  /  Ctrl+Left" with A's first description,
// then "Space". A command keeps the place of its first binding.
std::vector<std::pair<QString, QString>> KeySheetRows() {
    std::vector<std::pair<QString, QString>> rows;
    std::vector<KeyCommand> commands;
    for (const KeyBinding& binding : KeyBindings()) {
        const QString keys = KeyText(binding);
        std::size_t i = 0;
        while (i < commands.size() && commands[i] != binding.command) {
            ++i;
        }
        if (i < commands.size()) {
            rows[i].first += QStringLiteral("  /  ") + keys;
        } else {
            commands.push_back(binding.command);
            rows.emplace_back(keys, Text(binding.description));
        }
    }
    return rows;
}

CKeySheetDlg::CKeySheetDlg(const QFont& font, QWidget* parent) : QDialog(parent) {
    setWindowTitle(Text(UiText::KeySheetTitle));
    setFont(font);
    const std::vector<std::pair<QString, QString>> rows = KeySheetRows();
    table_ = new QTableWidget(static_cast<int>(rows.size()), 2, this);
    table_->setHorizontalHeaderLabels({Text(UiText::KeyColumn), Text(UiText::KeyActionColumn)});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->verticalHeader()->setVisible(false);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setAccessibleName(Text(UiText::KeySheetTitle));
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        table_->setItem(row, 0, new QTableWidgetItem(rows[static_cast<std::size_t>(row)].first));
        table_->setItem(row, 1, new QTableWidgetItem(rows[static_cast<std::size_t>(row)].second));
    }
    table_->resizeColumnsToContents();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* column = new QVBoxLayout(this);
    column->addWidget(table_, 1);
    column->addWidget(buttons);
    // The height is the header, every row and the button box plus a 40-pixel margin, capped at
    // 900. The width is the header's full length plus 40, but at least 460.
    const int height = table_->horizontalHeader()->height() + table_->verticalHeader()->length() +
                       buttons->sizeHint().height() + 40;
    resize(std::max(460, table_->horizontalHeader()->length() + 40), std::min(height, 900));
}

} // namespace kv::app
