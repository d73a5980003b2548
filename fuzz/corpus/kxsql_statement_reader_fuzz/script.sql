-- a comment line

create table t (a varchar2(10));
insert into t values ('a;
b;');
select "odd;
" from t ;  
/* a comment;
still ; */ select 1 from dual;
commit work;
exit
