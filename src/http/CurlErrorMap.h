#pragma once
// Translation of libcurl's result codes into the layer's HTTP error codes.

#include <curl/curl.h>

#include <cstdint>

namespace zavro::http {

uint32_t HttpErrorFromCurl(CURLcode code);

// Failures after which a fresh attempt is right when they hit a reused connection before any
// response arrived: the server closed a kept-alive connection while the request was on its way.
bool IsDroppedConnection(CURLcode code);

// One of the layer's error codes in plain words, for a reader who does not know the numbers.
const char* DescribeHttpError(uint32_t error);

}  // namespace zavro::http
