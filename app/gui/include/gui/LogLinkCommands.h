#pragma once
// The retry links of the log. A link whose target starts with "dt:", "dp:",
// "dl:", "bd:" or "df:" repeats a moderation request of the forum context
// (g_pTiebaOperate) and logs whether it worked:
//
//   dt:TID          DeleteThread           删除成功！ / 删除失败！
//   dp:TID,PID      DeletePost             删除成功！ / 删除失败！
//   dl:TID,LZLID    DeleteLZL              删除成功！ / 删除失败！
//   bd:USER,PID     BanID or BanIDClient   封禁成功！ / 封禁失败！
//   df:UID          Defriend               拉黑成功！ / 拉黑失败！
//
// In the window's log the result names the item of the line whose link was
// clicked, "重试删除 <thread> 5楼：删除成功！", and a failure adds the service's
// code and its words; elsewhere only the result is logged.
//
// "bd:" bans through the client interface when the plan's
// ClientBanInterface is 1 or the post id is empty, else through the web
// form with the post id.

#include <QString>

// The listener of g_openLinkInLogEvent that carries the commands out, on the
// calling (window) thread, blocking for the request. For a command it sets
// result to 0, so that the link is not opened in the browser, even when its
// fields are too few to run it (then nothing is requested or logged). Other
// links leave result alone.
void RunLogLinkCommand(const QString& url, int& result);
