// What a manifest's signature must say it answers: the trusted comment's fields against the
// request.

#include <gtest/gtest.h>

#include "update/SignedQuestion.h"

namespace zavro::update {
namespace {

// The request every case is checked against. The record name expected below shows which of its
// values form the question: file 411/Software.xml, stage 0 and language EN.
const QuorlRequestParameters kRequest{"http://quorl.lan/QUORL/quorl.aspx",
                                      411,
                                      "5.0.0",
                                      "000",
                                      "",
                                      0,
                                      "Caldorn",
                                      "Software",
                                      "EN",
                                      "",
                                      "5.0.0"};
// Passed apart from the request and compared as written, still percent-encoded, as the os: field
// of the third case shows.
constexpr const char* kOs = "Debian%20GNU/Linux%2012%20(bookworm)";

TEST(SignedQuestion, TheTrustedCommentMustNameThisRequest) {
    struct Case {
        const char* comment;
        const char* refusal;  // empty: it answers the request
    };
    // The comment is a tab-separated list of key:value fields in any order. File names compare
    // case-sensitively, and a bare file name without its product number is refused. A field given
    // twice, an unknown field or a piece without a colon refuses the whole comment.
    const Case cases[] = {
        {"timestamp:1797186077\tfile:411/Software.xml\thashed", ""},
        {"file:411/Software.xml\ttimestamp:1797186077", ""},  // any order, "hashed" optional
        {"timestamp:1\tfile:411/Software.xml\tstage:0\tlanguage:EN\tos:Debian%20GNU/Linux%2012%20(bookworm)",
         ""},
        {"timestamp:1\tlanguage:EN\thashed\tfile:411/Software.xml", ""},
        // Another product's or package's document, validly signed, answers another question.
        {"timestamp:1\tfile:412/Software.xml\thashed",
         "made for file 412/Software.xml, not for the file asked (411/Software.xml)"},
        {"timestamp:1\tfile:411/Legacy.xml\thashed", "made for file 411/Legacy.xml"},
        {"timestamp:1\tfile:411/software.xml", "made for file 411/software.xml"},
        // Sites signed before the question was bound name the bare file.
        {"timestamp:1\tfile:Software.xml\thashed", "made for file Software.xml"},
        {"timestamp:1\thashed", "does not say what it answers (no file:411/Software.xml"},
        {"timestamp:1\tfile:411/Software.xml\tstage:1", "made for stage 1, not for the stage asked (0)"},
        {"timestamp:1\tfile:411/Software.xml\tlanguage:DE", "made for language DE"},
        {"timestamp:1\tfile:411/Software.xml\tos:Windows%207", "made for os Windows%207"},
        {"timestamp:1\tfile:411/Software.xml\tfile:412/Software.xml", "names \"file\" twice"},
        {"timestamp:1\ttimestamp:2\tfile:411/Software.xml", "names the timestamp twice"},
        {"timestamp:1\tfile:411/Software.xml\tvendor:Other",
         "the field \"vendor\", which this client does not know"},
        {"timestamp:1\tfile:411/Software.xml\tsigned for 411", "which is no key:value field"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comment);
        // An empty result means the comment answers the request; any other text is the refusal.
        const std::string refusal = CheckSignedQuestion(c.comment, kRequest, kOs);
        if (std::string(c.refusal).empty()) {
            EXPECT_EQ(refusal, "");
        } else {
            // Only a fragment of the refusal must appear, so wording around it may change; the
            // full text is printed when the match fails.
            EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
        }
    }
}

// The record name is built from file, stage, language and os. Changing the language or the package
// name therefore yields a different record, while the requestor's version does not enter it.
TEST(SignedQuestion, EachQuestionKeepsItsOwnRecord) {
    QuorlRequestParameters german = kRequest;
    german.Language = "DE";
    QuorlRequestParameters definitions = kRequest;
    definitions.PackageName = "ThreatDef";
    // Traced for the shared request: product 411 and package Software give 411/Software.xml,
    // followed by stage 0, language EN and the os text in that order.
    EXPECT_EQ(QuestionRecordName(kRequest, kOs),
              "411/Software.xml stage:0 language:EN os:Debian%20GNU/Linux%2012%20(bookworm)");
    EXPECT_NE(QuestionRecordName(german, kOs), QuestionRecordName(kRequest, kOs));
    EXPECT_NE(QuestionRecordName(definitions, kOs), QuestionRecordName(kRequest, kOs));
    // The requestor's own version is no part of the question: one document answers every version.
    QuorlRequestParameters older = kRequest;
    older.RequestorPackageVersion = "4.0.0";
    EXPECT_EQ(QuestionRecordName(older, kOs), QuestionRecordName(kRequest, kOs));
}

}  // namespace
}  // namespace zavro::update
