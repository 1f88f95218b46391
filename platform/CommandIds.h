// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command numbers of every menu item, toolbar button and context-menu item, in one place:
// the frames' actions carry them as their data, the toolbar draws its icons by them and the
// view's context menu uses its own few. Constants: any thread.

enum CommandId : int {
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_CLOSE = 57602,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_PRINT_SETUP = 57606,
    ID_FILE_PRINT = 57607,
    ID_FILE_MRU_FIRST = 57616, // the recent files follow it, one number each
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_UNDO = 57643,
    ID_EDIT_REDO = 57644,
    ID_WINDOW_NEW = 57648,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_NEXT_PANE = 57680,
    ID_PREV_PANE = 57681,
    ID_VIEW_STATUS_BAR = 59393,
    ID_TRIG_RUN = 32771,
    ID_TRIG_NOW = 32772,
    ID_SIGNALS_ADD = 32774,
    ID_SIGNALS_DELETE = 32775,
    ID_SIGNALS_EXPORT_TESTBENCH = 32776,
    ID_SIGNALS_FREEZE = 32777,
    ID_SIGNALS_DUPLICATE = 32778,
    ID_MARKER_SET1 = 32779,
    ID_MARKER_SET2 = 32780,
    ID_MARKER_CLEAR = 32781,
    ID_SIGNAL_EDIT = 32782,
    ID_FILE_EXPORT = 32783,
};
