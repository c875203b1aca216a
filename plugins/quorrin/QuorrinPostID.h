#pragma once
// Finding a post of a user in the current forum: a ban by name alone fails
// for some accounts, a ban naming one of their posts does not.

#include <QString>

class CTiebaOperate;

// The post id of the user's newest hit on the forum's user search; "timeout"
// when the search did not answer, empty when it found nothing. Either is
// kept as the user's post id, and the ban made with it fails and is logged.
QString FindQuorrinPostID(const CTiebaOperate& forum, const QString& userName);
