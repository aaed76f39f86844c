// The one hundred verses of the game, in entry order. Entry n is the
// verse that verse number n selects; a one-line verse has an empty line 2.
#include "verses/verse_catalogue.h"

namespace hv {

// clang-format off
const std::array<VerseRecord, kVerseCount> verseCatalogue{{
    {"Faith without works is dead", "", "James 2:20"},  // 1
    {"You ask and receive not because you ask amiss", "", "James 4:3"},  // 2
    {"I am Alpha and Omega", "", "Apocalypse 21:6"},  // 3
    {"Do penance for the kingdom of heaven is at hand", "", "Matthew 3:2"},  // 4
    {"Thou art Peter and upon this rock I will build", "my church", "Matthew 16:18"},  // 5
    {"In the resurrection they shall neither marry", "nor be married", "Matthew 22:30"},  // 6
    {"He that believeth and is baptized shall be saved", "", "Mark 16:16"},  // 7
    {"Hail full of grace the Lord is with thee", "", "Luke 1:28"},  // 8
    {"Thy own soul a sword shall pierce that out of many", "hearts thoughts may be revealed", "Luke 2:35"},  // 9
    {"Many sins are forgiven her because she hath loved", "much", "Luke 7:47"},  // 10
    {"He that is not against you is for you", "", "Luke 9:50"},  // 11
    {"The Word was made flesh and dwelt among us", "", "John 1:14"},  // 12
    {"He that eateth my flesh and drinketh my blood hath", "everlasting life", "John 6:55"},  // 13
    {"For my flesh is meat indeed and my blood is drink", "indeed", "John 6:56"},  // 14
    {"I am the living bread which came down from heaven", "", "John 6:51"},  // 15
    {"I am the bread of life", "", "John 6:48"},  // 16
    {"If I had not come and spoken to them they would not", "have sin", "John 15:22"},  // 17
    {"Whose sins you shall forgive they are forgiven them", "", "John 20:23"},  // 18
    {"Whose sins you shall retain they are retained", "", "John 20:23"},  // 19
    {"Woman behold thy son", "", "John 19:26"},  // 20
    {"Behold thy mother", "", "John 19:27"},  // 21
    {"I chastise my body and bring it into subjection", "", "1 Corinthians 9:27"},  // 22
    {"I bear the marks of the Lord Jesus in my body", "", "Galatians 6:17"},  // 23
    {"With fear and trembling work out your salvation", "", "Philippians 2:12"},  // 24
    {"Stand fast and hold the traditions you have learned", "whether by word or by our epistle", "2 Thessalonians 2:14"},  // 25
    {"If we sin wilfully after having the knowledge of the", "truth there is now left no sacrifice for sins", "Hebrews 10:26"},  // 26
    {"In which also coming he preached to those spirits", "that were in prison", "1 Peter 3:19"},  // 27
    {"In the beginning was the Word", "", "John 1:1"},  // 28
    {"No prophecy of scripture is made by private", "interpretation", "2 Peter 2:20"},  // 29
    {"In the beginning God created heaven and earth", "", "Genesis 1:1"},  // 30
    {"I will put enmities between thee and the woman", "", "Genesis 3:15"},  // 31
    {"She shall crush thy head and thou shalt lie in", "wait for her heel", "Genesis 3:15"},  // 32
    {"Thou shalt not kill", "", "Exodus 20:13"},  // 33
    {"Thou shalt not commit adultery", "", "Exodus 20:14"},  // 34
    {"Thou shalt not steal", "", "Exodus 20:15"},  // 35
    {"Thou shalt not bear false witness against thy", "neighbor", "Exodus 20:16"},  // 36
    {"Honor thy father and mother", "", "Exodus 20:12"},  // 37
    {"Thou shalt not have strange gods before me", "", "Exodus 20:3"},  // 38
    {"Thou shalt not take the name of the Lord thy God", "in vain", "Exodus 20:7"},  // 39
    {"Thou shalt not covet thy neighbor's house", "", "Exodus 20:17"},  // 40
    {"It is therefore a holy and wholesome thought to", "pray for the dead", "2 Machabees 12:46"},  // 41
    {"In every place there is sacrifice and there is", "offered to my name a clean oblation", "Malachias 1:11"},  // 42
    {"Suffer children to come to me and forbid them not", "", "Luke 18:16"},  // 43
    {"And Jesus wept", "", "John 11:35"},  // 44
    {"Lazarus come forth", "", "John 11:43"},  // 45
    {"I and the father are one", "", "John 10:30"},  // 46
    {"And you shall be to me a priestly kingdom and a", "holy nation", "Exodus 19:6"},  // 47
    {"My soul doth magnify the Lord", "", "Luke 1:46"},  // 48
    {"Blessed art thou among women and blessed is the", "fruit of thy womb", "Luke 1:42"},  // 49
    {"Take ye and eat this is my body", "", "Matthew 26:26"},  // 50
    {"This is my blood of the new testament", "", "Matthew 26:28"},  // 51
    {"See that you despise not one of these little ones", "", "Matthew 18:10"},  // 52
    {"Their angels in heaven always see the face of my", "father who is in heaven", "Matthew 18:10"},  // 53
    {"Be zealous therefore and do penance", "", "Apocalypse 3:19"},  // 54
    {"He that shall overcome shall not be hurt by the", "second death", "Apocalypse 2:11"},  // 55
    {"I will set my bow in the clouds", "", "Genesis 9:13"},  // 56
    {"Speak Lord for thy servant heareth", "", "1 Kings 3:10"},  // 57
    {"Where wast thou when I laid the foundations of", "the earth", "Job 38:4"},  // 58
    {"Behold God is great exceeding our knowledge", "", "Job 36:26"},  // 59
    {"They shall be as chaff before the face of the", "wind", "Job 21:18"},  // 60
    {"In thy strength O Lord the king shall joy and", "in thy salvation he shall rejoice exceedingly", "Psalm 20:2"},  // 61
    {"For thou art he that hast drawn me out of the womb", "", "Psalm 21:10"},  // 62
    {"For though I should walk in the midst of the shadow", "of death I will fear no evils for thou art with me", "Psalm 22:4"},  // 63
    {"Lift up your gates O ye princes and be ye lifted up", "O eternal gates and the King of Glory shall come in", "Psalm 23:7"},  // 64
    {"Great is the Lord and exceedingly to be praised", "", "Psalm 47:2"},  // 65
    {"For God is the king of all the earth", "", "Psalms 46:8"},  // 66
    {"Create a clean heart in me O God", "", "Psalm 50:12"},  // 67
    {"Have mercy on me O God according to thy great mercy", "", "Psalm 50:3"},  // 68
    {"Offer to God the sacrifice of praise and pay thy", "vows to the most High", "Psalm 49:14"},  // 69
    {"O bless our God ye Gentiles and make the voice of", "his praise to be heard", "Psalm 65:8"},  // 70
    {"Our God is the God of salvation", "", "Psalm 67:21"},  // 71
    {"O God thou knowest my foolishness and my offences", "are not hidden from thee", "Psalm 68:6"},  // 72
    {"For all the gods of the Gentiles are devils", "", "Psalm 95:5"},  // 73
    {"May the Lord keep thy coming in and thy going out", "from henceforth now and forever", "Psalm 120:8"},  // 74
    {"If thou hast vowed any thing to God defer not to", "pay it", "Ecclesiastes 5:3"},  // 75
    {"A good name is better than precious ointments", "", "Ecclesiastes 7:2"},  // 76
    {"There are just men and wise men and their works", "are in the hand of God", "Ecclesiastes 9:1"},  // 77
    {"For it is thou O Lord that hast power of life and", "death", "Wisdom 16:13"},  // 78
    {"By wisdom the house shall be built and by prudence", "it shall be strengthened", "Proverbs 24:3"},  // 79
    {"If thy enemy be hungry give him to eat", "", "Proverbs 25: 21"},  // 80
    {"Open thy mouth for the dumb and for the causes of", "all the children that pass", "Proverbs 31:8"},  // 81
    {"She hath opened her hand to the needy and stretched", "out her hands to the poor", "Proverbs 31:20"},  // 82
    {"But the souls of the just are in the hand of God", "and the torment of death shall not touch them", "Wisdom 3:1"},  // 83
    {"They that trust in him shall understand the truth", "", "Wisdom 3:9"},  // 84
    {"O how good and sweet is thy spirit O Lord in all", "things", "Wisdom 12:1"},  // 85
    {"Go behind me Satan thou art a scandal unto me", "", "Matthew 16:23"},  // 86
    {"For the Son of Man is Lord even of the sabbath", "", "Matthew 12:8"},  // 87
    {"I have baptized you with water but he shall baptize", "you with the Holy Ghost", "Mark 1:8"},  // 88
    {"Heaven and earth shall pass away but my word shall", "not pass away", "Mark 13:31"},  // 89
    {"For this day is born to you a Saviour who is Christ", "the Lord", "Luke 2:11"},  // 90
    {"And a voice came out of the cloud saying this is", "my beloved Son hear him", "Luke 9:35"},  // 91
    {"For every one that doth evil hateth the light and", "cometh not to the light", "John 3:20"},  // 92
    {"By this shall all men know that you are my", "disciples if you have love one for another", "John 13:35"},  // 93
    {"And by the hands of the apostles were many signs", "and wonders wrought among the people", "Acts 5:12"},  // 94
    {"And now there remain faith hope and charity these", "three but the greatest of these is charity", "1 Corinthians 13:13"},  // 95
    {"And because you are sons God hath sent the Spirit", "of his Son into your hearts crying Abba Father", "Galatians 4:6"},  // 96
    {"For our wrestling is not against flesh and blood", "but against principalities and powers", "Ephesians 6:12"},  // 97
    {"And this I pray that your charity may more and more", "abound in knowledge and in all understanding", "Philippians 1:9"},  // 98
    {"He that despiseth these things despiseth not man", "but God who also hath given his holy Spirit in us", "1 Thessalonians 4:8"},  // 99
    {"But godliness is profitable to all things", "", "1 Timothy 4:8"},  // 100
}};
// clang-format on

}  // namespace hv
