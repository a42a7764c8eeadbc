/*
 * Runs the text tool's entry: it clears the inherited image bar's choices, then opens the input
 * dialog if a workbook is current, and returns to the previous tool unless the dialog is accepted.
 */
#include "ui/toolbars/toolbar_text.h"

#include "ui/toolbars/bar_work_link.h"
#include "ui/toolbars/tools.h"
#include "ui/toolbars/ui_input_dialog.h"

ToolbarText::ToolbarText(QWidget* parent)
    : ToolbarImg(QStringLiteral("文字"), QStringLiteral(":/rc/svgs/wenzi.svg"), parent) {}

void ToolbarText::onEnter(Tool::ToolId) {
    resetChoices();
    if (!BarWorkLink::instance()->currentWorkBook()) {
        return;
    }
    int result = QDialog::Rejected;
    {
        UIInputDialog dialog;
        // The dialog is scoped so it is destroyed before switchToPrevious runs.
        result = dialog.exec();
    }
    if (result != QDialog::Accepted) {
        // This nested switch changes Tools' current_, which Tools::switchTool checks after onEnter
        // so it does not show this bar.
        Tools::instance()->switchToPrevious();
    }
}
