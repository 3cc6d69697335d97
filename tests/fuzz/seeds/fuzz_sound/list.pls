[playlist]
File1=http://a.test/x.mp3
Title1=X
NumberOfEntries=1
Version=2
