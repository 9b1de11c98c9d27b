#pragma once
// What a manifest's signature says it answers. A signature alone proves only that the vendor
// signed the document, not that the document answers this request: the vendor's manifest for
// another product or package, or a signed "nothing newer" of another question, would be as
// valid. So the signature's trusted comment names the question, as tab-separated "key:value"
// fields in any order:
//
//   timestamp:<Unix seconds>        when it was signed (always)
//   file:<product>/<package>.xml    the product and package it answers (always)
//   stage:<number>                  the stage, when the service chose the document by it
//   language:<code>                 the language, likewise
//   os:<name as sent>               the OS name of the request (as the query carries it), likewise
//
// minisign's bare word "hashed" may stand among them. An absent optional field means that the
// service did not choose by it.

#include <string>
#include <string_view>

#include "update/QuorlRequestParameters.h"

namespace zavro::update {

// The file field a signature for this request must carry: "<product>/<package>.xml".
std::string SignedFileName(const QuorlRequestParameters& request);

// Empty when the trusted comment names exactly this request (the OS name as the request sent
// it); otherwise why not, in plain words. A field the client does not know, or one given twice,
// is refused too: the client could not tell what it claims.
std::string CheckSignedQuestion(std::string_view trustedComment, const QuorlRequestParameters& request,
                                std::string_view osName);

// The name under which the newest accepted signature time of this question is kept: the file
// field followed by the request's stage, language and OS name, so that the documents of
// different questions never hold each other back.
std::string QuestionRecordName(const QuorlRequestParameters& request, std::string_view osName);

}  // namespace zavro::update
