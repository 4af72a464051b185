// The main window: the form loaded from TunerWindow.ui, with its close
// request routed to the window delegate.
#pragma once

#include <QWidget>

#include "ui_TunerWindow.h"

class VelmoraDelegate;

class TunerWindow : public QWidget {
public:
    explicit TunerWindow(VelmoraDelegate* delegate);

    Ui::TunerWindow ui;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    VelmoraDelegate* delegate_;
};
