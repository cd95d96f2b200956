#include "material/column_names.h"

#include <algorithm>
#include <string>

#include "pack/utf8.h"

namespace {

// Language names, each language on a line: English, its own name(s), then
// the name in German, French, Spanish, Italian, Portuguese where it differs.
constexpr std::string_view kLanguages[] = {
    "english", "englisch", "anglais", "inglés", "ingles", "inglese", "inglês", "英語", "英语", "영어", "английский",
    "spanish", "español", "espanol", "castellano", "spanisch", "espagnol", "spagnolo", "espanhol", "スペイン語", "西班牙语",
    "french", "français", "francais", "französisch", "franzosisch", "francés", "frances", "francese", "francês",
    "フランス語", "法语", "프랑스어", "французский",
    "german", "deutsch", "allemand", "alemán", "aleman", "tedesco", "alemão", "ドイツ語", "德语", "독일어", "немецкий",
    "italian", "italiano", "italienisch", "italien", "イタリア語", "意大利语",
    "portuguese", "português", "portugues", "portugiesisch", "portugais", "portugués", "portoghese", "ポルトガル語",
    "japanese", "日本語", "にほんご", "japanisch", "japonais", "japonés", "giapponese", "japonês", "日语", "일본어", "японский",
    "chinese", "mandarin", "中文", "汉语", "漢語", "普通话", "chinesisch", "chinois", "chino", "cinese", "chinês",
    "中国語", "중국어", "китайский",
    "korean", "한국어", "조선말", "koreanisch", "coréen", "coreano", "韓国語", "韩语",
    "russian", "русский", "russisch", "russe", "ruso", "russo", "ロシア語", "俄语",
    "arabic", "العربية", "عربي", "arabisch", "arabe", "árabe", "arabo",
    "hindi", "हिन्दी", "हिंदी",
    "turkish", "türkçe", "turkce", "türkisch", "turc", "turco",
    "dutch", "nederlands", "niederländisch", "holländisch", "néerlandais", "neerlandés", "olandese", "holandês",
    "swedish", "svenska", "schwedisch", "suédois", "sueco", "svedese",
    "norwegian", "norsk", "norwegisch", "norvégien", "noruego", "norvegese", "norueguês",
    "danish", "dansk", "dänisch", "danois", "danés", "danese", "dinamarquês",
    "finnish", "suomi", "finnisch", "finnois", "finlandés", "finlandese", "finlandês",
    "polish", "polski", "polnisch", "polonais", "polaco", "polacco", "polonês",
    "greek", "ελληνικά", "griechisch", "grec", "griego", "greco", "grego",
    "hebrew", "עברית", "hebräisch", "hébreu", "hebreo", "ebraico", "hebraico",
    "latin", "latina", "latein", "latín", "latino", "latim",
    "vietnamese", "tiếng việt", "vietnamesisch", "vietnamien", "vietnamita",
    "thai", "ไทย", "ภาษาไทย", "thailändisch", "thaï", "tailandés", "tailandese", "tailandês",
    "indonesian", "bahasa indonesia", "indonesisch", "indonésien", "indonesio", "indonesiano", "indonésio",
    "malay", "bahasa melayu", "malaiisch", "malais", "malayo", "malese", "malaio",
    "ukrainian", "українська", "ukrainisch", "ukrainien", "ucraniano", "ucraino",
    "czech", "čeština", "tschechisch", "tchèque", "checo", "ceco", "tcheco",
    "hungarian", "magyar", "ungarisch", "hongrois", "húngaro", "ungherese",
    "romanian", "română", "rumänisch", "roumain", "rumano", "rumeno", "romeno",
    "persian", "farsi", "فارسی", "persisch", "persan", "persa", "persiano",
    "swahili", "kiswahili", "suaheli",
    "irish", "gaeilge", "irisch", "irlandais", "irlandés", "irlandese", "irlandês",
    "welsh", "cymraeg", "walisisch", "gallois", "galés", "gallese", "galês",
    "esperanto",
    "catalan", "català", "katalanisch", "catalán", "catalano", "catalão",
    "croatian", "hrvatski", "kroatisch", "croate", "croata",
    "serbian", "српски", "srpski", "serbisch", "serbe", "serbio", "serbo", "sérvio",
    "bulgarian", "български", "bulgarisch", "bulgare", "búlgaro", "bulgaro",
    "slovak", "slovenčina", "slowakisch", "slovaque", "eslovaco", "slovacco",
    "slovenian", "slovene", "slovenščina", "slowenisch", "slovène", "esloveno", "sloveno",
    "lithuanian", "lietuvių", "litauisch", "lituanien", "lituano",
    "latvian", "latviešu", "lettisch", "letton", "letón", "lettone", "letão",
    "estonian", "eesti", "estnisch", "estonien", "estonio", "estone", "estoniano",
    "icelandic", "íslenska", "isländisch", "islandais", "islandés", "islandese", "islandês",
    "tagalog", "filipino",
    "bengali", "bangla", "বাংলা",
    "urdu", "اردو",
    "punjabi", "ਪੰਜਾਬੀ",
    "tamil", "தமிழ்",
    "telugu", "తెలుగు",
    "marathi", "मराठी",
    "gujarati", "ગુજરાતી",
    "cantonese", "廣東話", "粵語", "广东话", "粤语",
    "armenian", "հայերեն", "armenisch", "arménien", "armenio", "armeno",
    "georgian", "ქართული", "georgisch", "géorgien", "georgiano",
    "albanian", "shqip", "albanisch", "albanais", "albanés", "albanese",
    "afrikaans",
    "basque", "euskara", "baskisch", "vasco", "euskera", "basco",
    "galician", "galego", "galicisch", "galicien", "gallego", "galiziano",
    "mongolian", "монгол", "mongolisch", "mongol",
    "kazakh", "қазақша", "kasachisch",
    "scottish gaelic", "gàidhlig", "gaelic",
    "hawaiian", "ʻōlelo hawaiʻi", "hawaiisch",
    "navajo", "diné bizaad",
    "yiddish", "ייִדיש", "jiddisch",
    "sanskrit", "संस्कृतम्", "संस्कृत",
    "nepali", "नेपाली",
    "burmese", "မြန်မာ",
    "khmer", "ខ្មែរ",
    "amharic", "አማርኛ",
    "lao", "ລາວ",
    "tibetan", "བོད་ཡིག",
    "maori", "māori", "te reo māori",
    "quechua", "runasimi",
    "zulu", "isizulu",
    "yoruba", "yorùbá",
    "somali", "soomaali",
    "pashto", "پښتو",
    "kurdish", "kurdî", "كوردی",
};

// Column words in the ten most-learned languages.
constexpr std::string_view kPictureWords[] = {
    "picture", "image", "images", "pictures", "photo", "img", "bild", "bilder", "imagen", "imagem", "immagine",
    "foto", "画像", "絵", "写真", "图片", "圖片", "그림", "이미지", "изображение", "картинка", "صورة", "चित्र",
};

constexpr std::string_view kColumnWords[] = {
    // English
    "word", "words", "translation", "meaning", "term", "terms", "definition", "front", "back", "example",
    "examples", "question", "answer", "text", "string #1", "string #2", "string 1", "string 2", "vocabulary",
    "reading", "kanji", "hanzi", "pinyin", "romaji", "hiragana", "katakana", "furigana", "sentence", "note",
    "notes", "part of speech", "gender", "audio", "sound", "hint", "extra", "back extra", "expression", "phrase",
    // German
    "wort", "wörter", "vokabel", "vokabeln", "übersetzung", "bedeutung", "begriff", "definition", "vorderseite",
    "rückseite", "beispiel", "beispielsatz", "frage", "antwort", "satz", "wortart",
    // French
    "mot", "mots", "traduction", "sens", "signification", "terme", "définition", "recto", "verso", "exemple",
    "réponse", "phrase", "vocabulaire",
    // Spanish
    "palabra", "palabras", "traducción", "significado", "término", "definición", "anverso", "reverso",
    "ejemplo", "pregunta", "respuesta", "frase", "vocabulario",
    // Italian
    "parola", "parole", "traduzione", "significato", "termine", "definizione", "fronte", "retro", "esempio",
    "domanda", "risposta",
    // Portuguese
    "palavra", "palavras", "tradução", "significado", "termo", "definição", "frente", "verso", "exemplo",
    "resposta",
    // Japanese
    "単語", "言葉", "語彙", "翻訳", "意味", "用語", "定義", "表", "裏", "例文", "例", "読み", "漢字", "質問", "答え",
    // Chinese
    "单词", "單詞", "词语", "詞語", "翻译", "翻譯", "意思", "含义", "术语", "術語", "正面", "背面", "例句", "拼音",
    // Korean
    "단어", "번역", "의미", "뜻", "용어", "정의", "앞면", "뒷면", "예문", "예시",
    // Russian
    "слово", "слова", "перевод", "значение", "термин", "определение", "лицевая сторона", "оборот", "пример",
    // Arabic
    "كلمة", "ترجمة", "معنى", "مصطلح", "تعريف", "مثال",
};

// Lower case for ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic
// capitals, the scripts whose capitals a header row may be written in.
std::string Folded(std::string_view cell) {
  while (!cell.empty() && (cell.front() == ' ' || cell.front() == '\t')) cell.remove_prefix(1);
  while (!cell.empty() && (cell.back() == ' ' || cell.back() == '\t' || cell.back() == ':')) cell.remove_suffix(1);
  std::string out;
  for (std::size_t i = 0; i < cell.size();) {
    char32_t c;
    if (!TakeUtf8(cell, i, c)) return std::string(cell);
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2))
      c += 0x20;
    else if (c >= 0x410 && c <= 0x42F) c += 0x20;
    else if (c == 0x386) c = 0x3AC;
    else if (c >= 0x388 && c <= 0x38A) c += 0x25;
    else if (c == 0x38C) c = 0x3CC;
    else if (c == 0x38E || c == 0x38F) c += 0x3F;
    else if (c >= 0x400 && c <= 0x40F) c += 0x50;
    else if (c >= 0x100 && c <= 0x17F && c % 2 == 0 && c != 0x130 && c != 0x138) c += 1;
    AppendUtf8(out, c);
  }
  return out;
}

template <std::size_t N>
bool In(const std::string_view (&table)[N], const std::string& word) {
  return std::find(std::begin(table), std::end(table), word) != std::end(table);
}

}  // namespace

bool IsPictureColumnName(std::string_view cell) { return In(kPictureWords, Folded(cell)); }

bool IsColumnName(std::string_view cell) {
  const std::string word = Folded(cell);
  return !word.empty() && (In(kLanguages, word) || In(kColumnWords, word) || In(kPictureWords, word));
}
