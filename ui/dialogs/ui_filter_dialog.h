#pragma once

#include <QObject>

class FramelessDialog;
class QVBoxLayout;

// The parameter window of the thirteen filters. run() builds the page, starts
// the work's preview with the page's defaults, re-sends the parameters on
// every slider release or toggle, and applies (OK) or ends (cancel, close,
// Esc) the preview when the window closes. Create it on the stack, call run
// once.
class UIFilterDialog : public QObject {
public:
    UIFilterDialog() = default;

    void run(int type);

private:
    void buildSingleRow(FramelessDialog* dialog, int type);
    void buildColorElements(FramelessDialog* dialog);
    void buildGrid(FramelessDialog* dialog);
    void buildBloom(FramelessDialog* dialog);
    void buildColorBalance(FramelessDialog* dialog);
};
