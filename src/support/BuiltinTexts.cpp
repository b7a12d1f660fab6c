// The built-in texts in their scrambled form (formed with tools/vesk-scramble).
#include "support/BuiltinTexts.h"

namespace vesk {

const char *const SCaption = "2a2OpEdX9IT/ba2iWEdX1Mqk1zn=";
const char *const SUserAgent = "bMfhpMjCuXRIrJY/Kq/jTbC/bAe3Bz//0U/5zOuwKXdM1zDP9eDbrOn3Ts==";
const char *const SDataFolder1 = "2a2OpQ==";
const char *const SDataFolder2 = "2a2OpI8b9Q==";
const char *const SPopupsReserved1 = "2a2OpEdX9IT/ba2iWEdX1Mqk1zn/TcVj";
// The program answers this scheme itself, so the about page's logo is served offline.
const char *const SSiteLink = "Ba2OpO6Fr5qc7i2w";
const char *const SMailLink = "7MqG7vLFZl1eW5CSWlDOsAjFu5qCpAfOBY==";
const char *const SProductsLink = "Ba2OpO6Fr5qc7i2wridE75LIuiLO";
const char *const SAboutLogoAlt = "2a2OpEdX9IT/ba2iWEdX1Mqk1zn=";
const char *const SAboutSmallPrint1 = "2a2EW5eF7cYErJ+/1afEn+jG7l2V";
const char *const SAboutSmallPrint2 = "Ll8e1XdO751wB5qE1b6/BzDenAewrmdOpAqE1XdGBmQ/pMIQWaf51XdGBmV=";
const char *const SAboutMailWords = "9z2eWiLG75oOnAq31mdG1A24WO6/";
const char *const SDefaultFeed8Name = "LA2cpMq3n+oeBiT=";
const char *const SDefaultFeed8Address = "pvLwWvThrEfiBiW31A2cpMq3rafE1EfZ1zBOr5oeBiT=";

} // namespace vesk
