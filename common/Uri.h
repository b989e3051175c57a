#pragma once

// A URI split into scheme, authority, path and query by the regular expression of
// RFC 3986 appendix B. Nothing is validated, decoded or normalised; the path loses its
// first character (the "/" after the authority). The fragment is not kept.

#include <map>
#include <string>
#include <vector>

class Uri
{
public:
    explicit Uri(const std::string& text);
    virtual ~Uri();

    std::string GetAuthority() const;
    std::string GetHost() const;
    // Host (IPv6 literals with their brackets) and port (0 when none, or not a number).
    void SplitAuthority(std::string& host, int& port) const;
    // The path up to its first "&", split at "/".
    std::vector<std::string> GetPathSegments() const;
    // Adds the query's key-value pairs; the last value of a repeated key wins.
    void GetQueryParameters(std::map<std::string, std::string>& parameters) const;

    const std::string& GetScheme() const { return m_scheme; }
    const std::string& GetPath() const { return m_path; }
    const std::string& GetQuery() const { return m_query; }

private:
    std::string m_path;
    std::string m_scheme;
    std::string m_authority;
    std::string m_query;
};

// Appends the pieces of the text between delimiters, as a line reader would: adjacent
// delimiters give an empty piece, a delimiter at the end gives none after it.
void SplitString(const std::string& text, char delimiter, std::vector<std::string>& pieces);
