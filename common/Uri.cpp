/*
 * Cuts a URI into its parts once, in the constructor, and lets the accessors split the stored
 * authority, path and query further on demand. The stored parts do not change after that, so the
 * const accessors work on fixed text and write only to their results. The expression is compiled
 * once and shared by all objects through a reference bound during static initialisation; a Uri
 * must therefore not be built by another file's static initialiser, which may run earlier.
 */
#include "Uri.h"

#include <boost/regex.hpp>

#include <cstdlib>
#include <sstream>

namespace {

const boost::regex& UriExpression()
{
    // The groups used are 2 (scheme), 4 (authority), 5 (path) and 7 (query); adding a parenthesis
    // shifts the numbers the constructor reads.
    static const boost::regex expression("^(([^:/?#]+):)?(//([^/?#]*))?([^?#]*)(\\?([^#]*))?(#(.*))?");
    return expression;
}

// Bind the expression during static initialisation, before any thread can race for it.
const boost::regex& g_uriExpression = UriExpression();

}  // namespace

Uri::Uri(const std::string& text)
{
    boost::smatch match;
    if (boost::regex_search(text, match, g_uriExpression)) {
        m_path = match[5].str();
        m_scheme = match[2].str();
        m_authority = match[4].str();
        m_query = match[7].str();
        if (!m_path.empty())
            m_path.erase(0, 1);
    }
}

Uri::~Uri() = default;

std::string Uri::GetAuthority() const
{
    return m_authority;
}

std::string Uri::GetHost() const
{
    std::string host;
    int port = 0;
    SplitAuthority(host, port);
    return host;
}

void Uri::SplitAuthority(std::string& host, int& port) const
{
    // Set first, so that every early return leaves a defined port; the host stays untouched when
    // the brackets are in the wrong order.
    port = 0;
    const std::string::size_type open = m_authority.find('[');
    const std::string::size_type close = m_authority.find(']');
    if (open != std::string::npos && close != std::string::npos) {
        if (open >= close)
            return;
        host = m_authority.substr(open, close - open + 1);
        // Searching from the closing bracket skips the colons inside the literal: "[::1]:5555"
        // gives "[::1]" and 5555.
        const std::string::size_type colon = m_authority.find(':', close);
        if (colon != std::string::npos)
            port = std::atoi(m_authority.c_str() + colon + 1);
        return;
    }
    const std::string::size_type colon = m_authority.find(':');
    if (colon == std::string::npos) {
        host = m_authority;
        return;
    }
    host = m_authority.substr(0, colon);
    port = std::atoi(m_authority.c_str() + colon + 1);
}

std::vector<std::string> Uri::GetPathSegments() const
{
    std::vector<std::string> segments;
    SplitString(m_path.substr(0, m_path.find('&')), '/', segments);
    return segments;
}

void Uri::GetQueryParameters(std::map<std::string, std::string>& parameters) const
{
    // Holds the key between its "=" and the end of the pair. "a=1&b&a=2" first stores a=1, then b
    // with an empty value, then replaces a with 2.
    std::string key;
    std::string::size_type position = 0;
    for (;;) {
        const std::string::size_type delimiter = m_query.find_first_of("=&", position);
        if (delimiter != std::string::npos && m_query[delimiter] == '=') {
            key = m_query.substr(position, delimiter - position);
            position = delimiter + 1;
            continue;
        }
        const std::string value = m_query.substr(position, delimiter == std::string::npos ? std::string::npos
                                                                                           : delimiter - position);
        if (!key.empty())
            parameters[key] = value;
        else
            parameters[value] = std::string();
        // Without this a following piece that has no "=" would be stored under the previous key.
        key.clear();
        if (delimiter == std::string::npos)
            return;
        position = delimiter + 1;
    }
}

void SplitString(const std::string& text, char delimiter, std::vector<std::string>& pieces)
{
    std::istringstream stream(text);
    std::string piece;
    // Earlier contents of pieces are kept. "a//b/" adds "a", an empty piece and "b"; empty text
    // adds nothing.
    while (std::getline(stream, piece, delimiter))
        pieces.push_back(piece);
}
