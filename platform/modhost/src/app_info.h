/*
 * Holds the application's identity texts and a keyed table of published values behind the AppInfo
 * interface. The text setters go through put and the getters through read, which do the locking,
 * while setValue and value lock around the table themselves. One mutex guards it all, so each call
 * is consistent alone, but two calls in a row may see another thread's change between them.
 */
#pragma once
// The application-information service: texts and global values, copied on set.

#include <map>
#include <mutex>
#include <string>

#include "mh/interface.h"

namespace mh {

class AppInfoStore : public AppInfo {
public:
    void setVersion(const char* text) override { put(version_, text); }
    void setBuildDate(const char* text) override { put(buildDate_, text); }
    void setAppId(const char* text) override { put(appId_, text); }
    void setDisplayName(const char* text) override { put(displayName_, text); }
    void setDescription(const char* text) override { put(description_, text); }
    void setCompany(const char* text) override { put(company_, text); }
    void setWebsite(const char* text) override { put(website_, text); }
    void setValue(const char* key, const Value& value, int flags) override;

    std::string version() const override { return read(version_); }
    std::string buildDate() const override { return read(buildDate_); }
    std::string appId() const override { return read(appId_); }
    std::string displayName() const override { return read(displayName_); }
    std::string description() const override { return read(description_); }
    std::string company() const override { return read(company_); }
    std::string website() const override { return read(website_); }
    Value value(const char* key) const override;

private:
    void put(std::string& field, const char* text);
    std::string read(const std::string& field) const;

    // Mutable because the const getters lock it too.
    mutable std::mutex mutex_;
    // Touch these only through put and read.
    std::string version_, buildDate_, appId_, displayName_, description_, company_, website_;
    std::map<std::string, Value> values_;
};

}  // namespace mh
