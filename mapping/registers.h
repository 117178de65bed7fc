#pragma once
// Registers of space entities and their properties objects.
//
// A TRegister holds named blocks (TBlockRegister); a block holds one object
// register (TObjectRegister) per kind letter: "B" points, "T" texts, "L"
// polylines, "P" areas, "X" anything else; an object register holds one
// bucket (TObjectOwner) per space identifier 1..500000, bucket Id holding
// the entities registered under Id in their order.
//
// Buckets exist only for the identifiers in use: an object register reads
// as if it had buckets 0..highest identifier (FindEntity's bounds, OrigNo),
// but one entity with identifier 500000 makes one bucket, not 500,001.
//
// TSpaceEntityProps is the properties object of an entity that knows where
// it is registered; TDynamicProperties keeps name-and-value properties made
// at run time as typed child elements, typed by the first write of a name.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "framework/tools/tools.h"
#include "mapping/space_entities.h"

namespace lhp {

class TObjectRegister;
class TBlockRegister;

inline constexpr std::int32_t kMaxSpaceID = 500000;

// A bucket: the entities registered under one identifier.
class TObjectOwner : public TOwnerEntity {
  LHP_CLASS(TObjectOwner, TOwnerEntity)
 public:
  std::int32_t BucketID = 0;  // the identifier it holds
  // Its own property; when that is empty, the first child's (a failure
  // there beeps and answers empty).
  std::string ReadPropertyAsText(std::string_view name) const override;
  void HandleMessage(TGremoMessage*& message, bool& handled) override;
};

class TObjectRegister : public TSpaceEntity {
  LHP_CLASS(TObjectRegister, TSpaceEntity)
 public:
  // Attribute table of the kind; none in this system.
  virtual TElement* DBF() const { return nullptr; }
  virtual TObjectOwner* NewBucket() const { return new TObjectOwner(); }

  // Registers an entity whose SpaceID lies in 1..500000; others are ignored.
  void RegisterEntity(TSpaceEntity* e);
  void PutEntity(std::int32_t id, TSpaceEntity* e);
  // The first entity of bucket id, for 0 < id < BucketCount; else nil.
  TSpaceEntity* FindEntity(std::int32_t id) const;
  // Frees (or releases) the entities of bucket id; EListError outside 0..BucketCount-1.
  void FreeBucketObjects(std::int32_t id);
  // Highest identifier in use + 1 (0 when empty): the buckets it reads as having.
  std::int32_t BucketCount() const { return bucketCount_; }
  // Bucket id when it exists; nil for an identifier never used.
  TObjectOwner* Bucket(std::int32_t id) const;
  std::string BlockName() const;

 private:
  // Rebuilds the index from the children when the child list changed
  // other than by PutEntity (a bucket taken out or freed elsewhere).
  void validateIndex() const;
  mutable std::unordered_map<std::int32_t, TObjectOwner*> buckets_;
  mutable std::uint32_t indexedChanges_ = 0;  // ChangeCount when the index was last right
  std::int32_t bucketCount_ = 0;
};

class TBlockRegister : public TSpaceEntity {
  LHP_CLASS(TBlockRegister, TSpaceEntity)
 public:
  virtual void AddObject(TSpaceEntity* e);
  // Nothing for an element that is no space entity.
  virtual void AddSpaceEntity(TElement* e);
  // The register named by the letter (case ignored), created when missing.
  virtual TObjectRegister* GetObjectRegister(std::string_view letter);
  virtual TSpaceEntity* FindObject(std::string_view letter, std::int32_t id);
  virtual void FreeObjects(std::string_view letter, std::int32_t id);
  // The kind letter of an entity's class.
  static const char* LetterOf(const TSpaceEntity& e);
};

class TRegister : public TSpaceEntity {
  LHP_CLASS(TRegister, TSpaceEntity)
 public:
  // Nil for an empty name; names compare ignoring case.
  virtual TBlockRegister* FindBlock(std::string_view name) const;
  // The block, else a new element of the class named, kept when it is a
  // block register; nil (and nothing added) otherwise.
  virtual TBlockRegister* FindOrCreateBlock(const std::string& name, std::string_view className);
};

// Outputs the object of a block, kind and number of the register in the
// world's object model.
class TRegisterObjectSelector : public TTool {
  LHP_CLASS(TRegisterObjectSelector, TTool)
 public:
  std::string BlockName;
  std::int32_t ObjectNo = 0;
  std::string ObjectType;  // its first character is the kind letter
  // With no register, no such block or no kind letter, Output stays as it was.
  void Execute() override;
};

class TSpaceEntityProps : public TOwnerEntity {
  LHP_CLASS(TSpaceEntityProps, TOwnerEntity)
 public:
  bool IsDone = false;  // its own flag, unlike the entity's

  TSpaceEntity* SpaceEntity() const { return entity_.get(); }
  void SetSpaceEntity(TSpaceEntity* e) { entity_ = e; }

  virtual std::int32_t SpaceID() const { return -1; }
  virtual TObjectRegister* ObjectRegister() const;
  virtual TBlockRegister* BlockRegister() const;
  // Nil when unregistered; itself when alone in its bucket; else the
  // properties of the bucket's first entity.
  virtual TElement* MainProps() const;
  // The identifier it is registered under; -1 when unregistered.
  virtual std::int32_t OrigNo() const;
  virtual std::string BlockName() const;
  virtual bool HasDataProperty(std::string_view) const { return false; }
  virtual std::string ReadDataProperty(std::string_view) const { return std::string(); }
  virtual void WriteDataProperty(std::string_view, const std::string&) {}
  virtual bool HasData() const { return false; }
  // A new object of the same class with the properties of this class and
  // its descendants copied as text. The caller owns it.
  virtual TSpaceEntityProps* Clone() const;

  bool HasProperty(std::string_view name) const override;
  std::string ReadPropertyAsText(std::string_view name) const override;
  void WritePropertyAsText(std::string_view name, const std::string& text) override;

 private:
  TObjectOwner* bucket() const;
  WeakRef<TSpaceEntity> entity_;
};

class TProperties : public TOwnerEntity {
  LHP_CLASS(TProperties, TOwnerEntity)
};

class TDynamicProperties : public TProperties {
  LHP_CLASS(TDynamicProperties, TProperties)
 public:
  bool HasProperty(std::string_view name) const override;
  std::string ReadPropertyAsText(std::string_view name) const override;
  void WritePropertyAsText(std::string_view name, const std::string& text) override;
  std::int32_t ReadPropertyAsInteger(std::string_view name) const override;
  void WritePropertyAsInteger(std::string_view name, std::int32_t value) override;
  bool ReadPropertyAsBoolean(std::string_view name) const override;
  void WritePropertyAsBoolean(std::string_view name, bool value) override;
};

// Registers TBlockRegister, TRegister, TRegisterObjectSelector and TDynamicProperties.
void RegisterRegisterClasses();

}  // namespace lhp
