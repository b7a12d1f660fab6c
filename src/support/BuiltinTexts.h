// The program's built-in texts, stored scrambled; pass them through UnscrambleText at each use.
#pragma once

namespace vesk {

extern const char *const SCaption;             // window caption and the about page's title line
extern const char *const SUserAgent;           // User-Agent of feed requests
extern const char *const SDataFolder1;         // first-level data folder name
extern const char *const SDataFolder2;         // second-level data folder name, also the version section's name
extern const char *const SPopupsReserved1;     // the about links' reserved first text (no field takes it now)
extern const char *const SSiteLink;            // TPopups.SiteLink start value (logo link and logo base address)
extern const char *const SMailLink;            // TPopups.MailLink start value
extern const char *const SProductsLink;        // TPopups.ProductsLink start value
extern const char *const SAboutLogoAlt;        // about page: the logo's alternative text
extern const char *const SAboutSmallPrint1;    // about page: first line of small print
extern const char *const SAboutSmallPrint2;    // about page: second line of small print
extern const char *const SAboutMailWords;      // about page: the words ahead of the e-mail link
extern const char *const SDefaultFeed8Name;    // the eighth default feed's name
extern const char *const SDefaultFeed8Address; // the eighth default feed's address

} // namespace vesk
