// The result trees of a question and of a session: "YM_VOTE_QUESTION_RESULT"
// and "YM_VOTE_SESSION_RESULT", which the results windows draw and the
// notebook stores with a page. Built in a document of their own; the root is
// handed out detached (one reference). Read straight from the vote model.
#pragma once

class YOSXMLElement;
class YVMQuestion;
class YVMSession;

bool YVMBuildSessionResult(YVMSession* session, YOSXMLElement** out);
bool YVMBuildQuestionResult(YVMQuestion* question, YOSXMLElement** out);
