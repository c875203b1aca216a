#pragma once
// The application's side of the core events: the scan's buttons, the status
// line and the per-worker list of the main window, the line that opens each
// scan pass, the confirm dialog, and the log's command links.
//
//   scan started                "开始" and the page box off, "停止" on
//   scan ended                  "停止" off, "开始" and the page box on; "待机中"
//   scan pass started           "扫描主题中"; unless BriefLog, the log line
//                               "本轮扫描开始，使用方案：" + the account's plan
//   scan pass ended             the worker list emptied; "延时中"
//   post workers about to start "扫描帖子中"; one "准备中" line per worker
//   worker takes a thread       (unless vetoed) its line: tid + " " + title
//   worker reads a page         its line: tid + ":" + page + " " + title
//   worker finished             its line: "线程结束"
//   confirm an operation        the confirm dialog; "否" or closing it vetoes,
//                               and the item is ignored; a question still
//                               open when the program closes ends unanswered
//   log link                    the retry commands (gui/LogLinkCommands.h)
//
// The scan events arrive on the engine's threads, which never wait for the
// window: each change of the window is posted to the GUI thread as one
// piece, and posts from one thread arrive in the order they were made. So a
// worker's line changes in the order the worker made them, a replacement is
// never seen half done, and the pass-end emptying (posted after every worker
// has been joined) comes after all their lines. The confirmation thread, in
// contrast, waits for the moderator's answer: the dialog runs on the GUI
// thread while it waits.
//
// Created by the start-up (PrepareDesktopStartup) and subscribed until the
// process ends; it acts on whichever main window is current (GetMainDlg).

#include <forumlink/Singleton.h>

class CKVNListeners : public Singleton<CKVNListeners> {
    friend class Singleton<CKVNListeners>;

private:
    CKVNListeners();
    ~CKVNListeners() override = default;
};
