#pragma once

// The rules behind asking a device for one of its resources by hand, without Qt: which
// nodes the dialog offers, which path a chosen node stands for, and whether an answer the
// device hands over belongs to the query a window is waiting for.

#include <string>
#include <vector>

struct COAP_RESOURCE;

// QueryChoices: one entry per resource in the device's order: with `useIpso` the path with
// IPSO ids named (the plain path when naming leaves nothing), else the plain path.
std::vector<std::string> QueryChoices(const std::vector<COAP_RESOURCE>& resources, bool useIpso);

// QueryPath: the path to ask for when the user sent `node`: with `useIpso`, the plain path
// of the first resource whose named form is exactly `node`; otherwise `node` as typed.
std::string QueryPath(const std::string& node, const std::vector<COAP_RESOURCE>& resources, bool useIpso);

// AnswersQuery: the request the device last sent (its encoded datagram) asked for `path`
// with the query `filter`, so its answer is the one a window waiting for that query shows.
bool AnswersQuery(const std::string& lastRequest, const std::string& path, const std::string& filter);
